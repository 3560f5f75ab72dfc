#include "launcher/launcher.h"
#include "platform/launcher_platform.h"

// The libraries the packed kernel library needs, when the build names them.
#ifndef ZOVA_KERNEL_LIBRARIES
#define ZOVA_KERNEL_LIBRARIES ""
#endif

int main(int argc, char** argv)
{
    return zova::launcher::runLauncher(zova::launcher::platform::ownExecutablePath(), argc, argv,
                                       ZOVA_KERNEL_LIBRARIES);
}

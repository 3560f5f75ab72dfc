#include "launcher/launcher.h"
#include "launcher/platform.h"

int main(int argc, char** argv)
{
    return zova::launcher::runLauncher(zova::launcher::platform::ownExecutablePath(), argc, argv);
}

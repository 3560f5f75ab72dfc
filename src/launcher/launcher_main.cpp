#include "launcher/launcher.h"
#include "platform/launcher_platform.h"

// The libraries the packed kernel library needs, when the build names them: they load
// beside unpacking. On Windows the runtime carries the Qt libraries, which can load only
// once unpacked; the system libraries that they import (those of Qt 6.4 built with MinGW)
// load from the system's folder meanwhile.
#ifndef ZOVA_KERNEL_LIBRARIES
#ifdef _WIN32
#define ZOVA_KERNEL_LIBRARIES                                                                    \
    "ole32.dll:oleaut32.dll:shell32.dll:shlwapi.dll:gdi32.dll:imm32.dll:uxtheme.dll:dwmapi.dll:" \
    "comdlg32.dll:winmm.dll:ws2_32.dll:version.dll:userenv.dll:netapi32.dll:mpr.dll:authz.dll:"  \
    "wtsapi32.dll:shcore.dll:d3d9.dll:d3d11.dll:dxgi.dll"
#else
#define ZOVA_KERNEL_LIBRARIES ""
#endif
#endif

int main(int argc, char** argv)
{
    return zova::launcher::runLauncher(zova::launcher::platform::ownExecutablePath(), argc, argv,
                                       ZOVA_KERNEL_LIBRARIES);
}

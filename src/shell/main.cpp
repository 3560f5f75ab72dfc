#include "preview/preview_loader.h"
#include "shell/program.h"

#include <QFileInfo>

int main(int argc, char** argv)
{
    zova::setPreviewPluginFolders(
        {QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(), QStringLiteral(ZOVA_PREVIEW_PLUGIN_DIR)});
    return zova::runProgram(argc, argv);
}

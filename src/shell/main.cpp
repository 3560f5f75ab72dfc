#include "http/http_request.h"
#include "platform/module_path.h"
#include "preview/preview_loader.h"
#include "shell/program.h"

#include <QFile>
#include <QFileInfo>

int main(int argc, char** argv)
{
    const QString ownFolder = QFileInfo(zova::platform::executablePath()).canonicalPath();
    zova::setPreviewPluginFolders({ownFolder, QStringLiteral(ZOVA_PREVIEW_PLUGIN_DIR)});
    zova::setHttpHelperCandidates(
        {QFile::encodeName(ownFolder + QStringLiteral("/zova-fetch")).toStdString(), ZOVA_FETCH_HELPER_BUILT});
    return zova::runProgram(argc, argv);
}

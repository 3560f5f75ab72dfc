/*
 * Resolves symbolic links to find the executable's real folder, names the places for the HTTP
 * helper there and in the build, then returns runProgram's exit code.
 */
#include "http/http_request.h"
#include "platform/module_path.h"
#include "shell/program.h"

#include <QFileInfo>

int main(int argc, char** argv)
{
    const QString ownFolder = QFileInfo(zova::platform::executablePath()).canonicalPath();
    zova::setHttpHelperCandidates(
        {(ownFolder + QStringLiteral("/zova-fetch") + QString::fromLatin1(zova::platform::kProgramSuffix))
             .toStdString(),
         ZOVA_FETCH_HELPER_BUILT});
    return zova::runProgram(argc, argv, ownFolder, {ownFolder, QStringLiteral(ZOVA_PREVIEW_PROGRAM_DIR)});
}

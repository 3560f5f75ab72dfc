// The program's main line.
#pragma once

#include <QString>
#include <QStringList>

namespace zova {

// Runs the program and returns its exit code, 0: at once when another copy already runs
// (that copy is brought to the front), otherwise once the main window has gone and the
// program has ended (shell/ending.h lists every way it ends).
// `programFolder` holds the program's own runtime files (the unpacked archive, or the
// folder of the program started directly); where the program carries its own Qt (Windows),
// Qt's plugins and translations are taken from there. `previewFolders`: where the preview
// program is looked for, first folder first (see preview_process.h).
int runProgram(int argc, char** argv, const QString& programFolder = {}, const QStringList& previewFolders = {});

}  // namespace zova

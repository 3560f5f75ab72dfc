// Where the program's Qt comes from: the system's installation (Linux), or the Qt files the
// program carries flat in its own folder (Windows, which has no Qt of its own: the product's
// runtime archive holds the DLLs, the platform and style plugins and the translations).
#pragma once

#include <QString>

class QApplication;

namespace zova::platform {

// The folder of the Qt files the program carries, given the folder of the program's own
// files; empty where the program uses the system's installation.
QString carriedQtFolder(const QString& programFolder);

// Before the application object exists: Qt takes its platform plugin from the carried
// folder (else from its usual places).
void useCarriedQtPlugins(const QString& carriedFolder);

// After it exists: the style of the system's own look, from the carried style plugin, when
// the folder has it and the system supports it.
void applyCarriedStyle(QApplication& app, const QString& carriedFolder);

}  // namespace zova::platform

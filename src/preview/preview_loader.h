// Opening the browser engine's plugin library at the first preview.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

namespace zova {

class PreviewEngine;

// Why a preview could not be shown ("zova.preview"; quiet unless switched on with Qt's
// logging rules, e.g. QT_LOGGING_RULES="zova.preview=true").
Q_DECLARE_LOGGING_CATEGORY(lcPreview)

// The plugin library's file name.
extern const char* const kPreviewPluginFileName;

// The folders the plugin is looked for in, first one first. The program's entry sets them:
// the folder of the file that holds the program (the unpacked kernel library, or the
// program started directly), and for the program started directly the folder it was
// built in.
void setPreviewPluginFolders(const QStringList& folders);
QStringList previewPluginFolders();

// The engine: at the first call the plugin is looked for and loaded, and stays loaded for
// the life of the process. Null when it cannot be loaded (no plugin in any folder, or one
// that does not load); `problem` then says why. A later call tries again.
PreviewEngine* previewEngine(QString* problem = nullptr);

// The engine if it has been loaded; never loads it.
PreviewEngine* loadedPreviewEngine();

}  // namespace zova

// Qt's own texts in Simplified Chinese: the colour dialog, the edit boxes' context menus,
// the standard buttons. The designers work in Chinese whatever their system's language.
#pragma once

#include <QString>
#include <QStringList>

namespace zova {

// Where the Qt installation keeps its translations (QLibraryInfo's translations path).
QString qtTranslationsFolder();

// Installs Qt's Simplified Chinese translations found in `folder` into the running
// application and returns the names of the catalogues installed (none when the folder
// holds none: Qt's texts stay English, the program's own boxes still read 确定 and 取消).
// Call once, after the application object exists.
QStringList installQtChineseTranslations(const QString& folder = qtTranslationsFolder());

}  // namespace zova

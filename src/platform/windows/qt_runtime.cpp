#include "platform/qt_runtime.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStyle>
#include <QStylePlugin>

namespace zova::platform {

namespace {

// The style plugin of the system's look and the key it makes its style under.
const char* const kStylePlugin = "qwindowsvistastyle.dll";
const char* const kStyleKey = "windowsvista";

}  // namespace

QString carriedQtFolder(const QString& programFolder) { return programFolder; }

void useCarriedQtPlugins(const QString& carriedFolder)
{
    // Qt looks for the platform plugin in this folder first, then in its usual places
    // (a "platforms" folder beside the program). A value the user set stays.
    if (!carriedFolder.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM_PLUGIN_PATH"))
        qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", QDir::toNativeSeparators(carriedFolder).toUtf8());
}

void applyCarriedStyle(QApplication& app, const QString& carriedFolder)
{
    const QString path = QDir(carriedFolder).filePath(QString::fromLatin1(kStylePlugin));
    if (carriedFolder.isEmpty() || !QFileInfo::exists(path)) return;
    // Kept loaded for the life of the program, as Qt keeps its own plugins.
    auto* loader = new QPluginLoader(path, &app);
    loader->setLoadHints(QLibrary::PreventUnloadHint);
    auto* plugin = qobject_cast<QStylePlugin*>(loader->instance());
    if (plugin == nullptr) return;
    if (QStyle* style = plugin->create(QString::fromLatin1(kStyleKey))) QApplication::setStyle(style);
}

}  // namespace zova::platform

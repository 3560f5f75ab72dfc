#include "preview/preview_loader.h"

#include "preview/preview_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QSurfaceFormat>

QT_BEGIN_NAMESPACE
// Qt's global share context: exported by Qt GUI, though no public header declares it.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace zova {

Q_LOGGING_CATEGORY(lcPreview, "zova.preview", QtCriticalMsg)

const char* const kPreviewPluginFileName = "zova-preview.so";

namespace {

QStringList pluginFolders;
PreviewEngine* engine = nullptr;

// The browser draws with OpenGL in contexts shared with Qt's own. Loaded before the
// application object, the engine would make Qt's global share context itself; loaded
// late, it expects one to exist already (and warns without it). The main window draws
// without OpenGL, so nothing has used contexts yet.
void shareGraphicsContexts()
{
    if (qt_gl_global_share_context() != nullptr)
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create())
        qCWarning(lcPreview) << "no OpenGL context; the browser draws without OpenGL";
    // Without Qt::AA_ShareOpenGLContexts, which only counts before the application object
    // exists: that is for OpenGL widgets, and the browser finds the context by itself.
    qt_gl_set_global_share_context(context);
}

}  // namespace

void setPreviewPluginFolders(const QStringList& folders) { pluginFolders = folders; }

QStringList previewPluginFolders() { return pluginFolders; }

PreviewEngine* loadedPreviewEngine() { return engine; }

PreviewEngine* previewEngine(QString* problem)
{
    if (engine != nullptr)
        return engine;
    QString path;
    for (const QString& folder : std::as_const(pluginFolders)) {
        const QString candidate = QDir(folder).filePath(QString::fromLatin1(kPreviewPluginFileName));
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    QString why;
    if (path.isEmpty()) {
        why = QStringLiteral("no %1 in %2")
                  .arg(QString::fromLatin1(kPreviewPluginFileName), pluginFolders.join(QStringLiteral(", ")));
    } else {
        shareGraphicsContexts();
        // The loader object is kept: the plugin is never unloaded.
        auto* loader = new QPluginLoader(path, QCoreApplication::instance());
        loader->setLoadHints(QLibrary::PreventUnloadHint);
        engine = qobject_cast<PreviewEngine*>(loader->instance());
        if (engine == nullptr) {
            why = loader->isLoaded() ? QStringLiteral("%1 is not the preview plugin").arg(path)
                                     : QStringLiteral("%1 does not load: %2").arg(path, loader->errorString());
            delete loader;
        }
    }
    if (engine == nullptr) {
        qCWarning(lcPreview).noquote() << "the browser engine cannot be loaded:" << why;
        if (problem != nullptr)
            *problem = why;
    }
    return engine;
}

}  // namespace zova

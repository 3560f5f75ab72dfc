// The browser engine's side of the preview, built as the plugin library zova-preview.so
// that the program opens at its first preview.
#include "preview/preview_engine.h"
#include "preview/preview_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>

namespace zova {
namespace {

// Where the engine looks for its helper program: only QTWEBENGINEPROCESS_PATH when that is
// set, else Qt's folder of helper programs, then the program's own folder. The program
// reads nothing of this; it repeats the engine's lookup to find out in time.
QStringList helperCandidates()
{
    const QString name = QStringLiteral("QtWebEngineProcess");
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment};
    return {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QLatin1Char('/') + name,
            QCoreApplication::applicationDirPath() + QLatin1Char('/') + name};
}

class WebPreviewEngine : public QObject, public PreviewEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZOVA_PREVIEW_ENGINE_IID)
    Q_INTERFACES(zova::PreviewEngine)

public:
    WebPreviewEngine()
    {
        // The engine draws through Qt Quick on OpenGL. It would choose that itself when it is
        // loaded before the application object; loaded later, it leaves the choice to us.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
    }

    QString startProblem() const override
    {
        const QStringList candidates = helperCandidates();
        for (const QString& candidate : candidates) {
            if (QFileInfo::exists(candidate))
                return {};
        }
        return QStringLiteral("the browser's helper program is missing (looked for %1)")
            .arg(candidates.join(QStringLiteral(", ")));
    }

    QWidget* showPage(const QByteArray& page) override
    {
        PreviewWindow* window = openPreviewWindow(page);
        if (window != watched_) {
            watched_ = window;
            connect(window, &PreviewWindow::browserStopped, this, [this, window](const QString& reason) {
                // A page whose browser is gone shows nothing: close the window and say so, once
                // (the engine may report the same end more than once). The handler shows a
                // message box, so it runs from the event loop, not inside the engine's report.
                disconnect(window, &PreviewWindow::browserStopped, this, nullptr);
                window->close();
                QMetaObject::invokeMethod(
                    this, [this, reason] {
                        if (stopped_)
                            stopped_(reason);
                    },
                    Qt::QueuedConnection);
            });
        }
        return window;
    }

    QWidget* window() const override { return currentPreviewWindow(); }

    void setStoppedHandler(std::function<void(const QString& reason)> handler) override
    {
        stopped_ = std::move(handler);
    }

private:
    QPointer<PreviewWindow> watched_;
    std::function<void(const QString&)> stopped_;
};

}  // namespace
}  // namespace zova

#include "preview_plugin.moc"

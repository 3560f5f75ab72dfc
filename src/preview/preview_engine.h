// What the program asks of the browser engine, which lives in a plugin library of its own
// (zova-preview.so) and is loaded at the first preview: a program start never loads the
// browser (Qt WebEngine, Qt Quick, Qt Qml), and most starts never open a preview.
//
// Nothing here may name a browser class: this header is all the program sees of the plugin.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtPlugin>

#include <functional>

class QWidget;

namespace zova {

class PreviewEngine {
public:
    virtual ~PreviewEngine() = default;

    // Why the browser cannot start in this process (for the log), or an empty text when it
    // can. The engine ends the whole process when it cannot find its helper program, so the
    // preview asks this before every window.
    virtual QString startProblem() const = 0;

    // Shows `page`, a whole GBK document, in the preview window: a new window sized to the
    // screen, or, while one is open, the open window rewritten and brought to the front.
    virtual QWidget* showPage(const QByteArray& page) = 0;

    // The open preview window, or null.
    virtual QWidget* window() const = 0;

    // `handler` is called when the browser of the open window stops (its helper process
    // could not start, crashed or was killed). The window is closed by then; `reason` is for
    // the log.
    virtual void setStoppedHandler(std::function<void(const QString& reason)> handler) = 0;
};

}  // namespace zova

#define ZOVA_PREVIEW_ENGINE_IID "org.zovazedador.PreviewEngine/1"
Q_DECLARE_INTERFACE(zova::PreviewEngine, ZOVA_PREVIEW_ENGINE_IID)

// The preview window: a browser view that shows one whole preview page.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QWebEngineView;

namespace zova {

// The address of our own shop on the marketplace; it ends the window title, and
// relative addresses in a previewed page resolve against it.
extern const char* const kShopAddress;
// "【效果预览窗口】 轮播工坊官方店铺：" followed by kShopAddress.
QString previewWindowTitle();

// The URL scheme the preview serves its pages on. It is registered with the browser
// engine when the code of this file is loaded, before the engine starts; calling this
// again does nothing.
extern const char* const kPreviewScheme;
void registerPreviewScheme();

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // A top-level window without owner, deleted when it is closed. It keeps the design
    // size 816 x 545 at 50, 50 until it is opened by a PreviewWindowPlace.
    PreviewWindow();
    ~PreviewWindow() override;

    QWebEngineView* view() const { return view_; }

    // Shows `page` (a whole GBK document) in the browser, replacing what it showed.
    void showPage(const QByteArray& page);
    // The page shown, byte for byte, and the address it is served at.
    const QByteArray& page() const { return page_; }
    QUrl pageUrl() const { return pageUrl_; }

    // Puts `moduleText` (GBK) into the shown page's module area in place: the page is not
    // loaded again, so it keeps its scroll position and shows no blank frame. The old
    // module's timers and animation frames are stopped, and the new module's scripts run.
    // modulePainted(sequence) follows once the new module is on screen. Before the page
    // has loaded, the newest module waits for it.
    void updateModule(const QByteArray& moduleText, quint64 sequence);

signals:
    // The browser has finished loading the page of the latest showPage().
    void pageLoaded(bool ok);
    // The browser's process for the page has ended (it could not start, crashed or was
    // killed): the window shows nothing any more. `reason` is for the log.
    void browserStopped(const QString& reason);
    // The module of updateModule(…, sequence) has been painted.
    void modulePainted(quint64 sequence);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void findModuleArea();
    void putModule();

    QWebEngineView* view_ = nullptr;
    // The newest module not yet put into the page, and its sequence number.
    QByteArray pendingModule_;
    quint64 pendingSequence_ = 0;
    bool areaFound_ = false;
    QByteArray page_;
    QUrl pageUrl_;
};

// Where the preview process shows its pages: one preview window at a time. The process's
// main line owns one; the window open when it goes is deleted with it.
class PreviewWindowPlace {
public:
    PreviewWindowPlace() = default;
    ~PreviewWindowPlace();
    PreviewWindowPlace(const PreviewWindowPlace&) = delete;
    PreviewWindowPlace& operator=(const PreviewWindowPlace&) = delete;

    // Shows `page`: opens a new preview window sized to the screen, or, while one is open,
    // writes the page into that window and brings it to the front.
    PreviewWindow* open(const QByteArray& page);
    // The open preview window, or null.
    PreviewWindow* current() const { return window_.data(); }

private:
    QPointer<PreviewWindow> window_;
};

}  // namespace zova

// Checks the picture of every group in the background: each address is fetched through
// the window's picture fetcher (a few at a time, each address once; the answers are kept,
// and so are those of the pictures other parts of the window downloaded), its
// pixel size read and compared with the module's width and height. A mark at the end of
// each picture box tells how it went; hovering over or focusing the box shows a small
// thumbnail with the size.
#pragma once

#include "editor/picture_fetcher.h"
#include "editor/picture_size.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QTimer;
class QWidget;

namespace zova {

class CarouselDocument;
class ImageGroupList;

class PictureChecker : public QObject {
    Q_OBJECT
public:
    // How many pictures load at the same time.
    static constexpr int kParallelLoads = PictureFetcher::kParallelLoads;

    // Checks the pictures of `document`'s groups, against its module width and height,
    // and marks the picture boxes of `groups`, which show them. The pictures are
    // downloaded through `fetcher`.
    PictureChecker(const CarouselDocument& document, ImageGroupList& groups, PictureFetcher& fetcher,
                   QObject* parent = nullptr);
    ~PictureChecker() override;

    enum class State {
        None,  // empty, or not an http(s) address: nothing is fetched
        Loading,
        Fine,
        SizeDiffers,
        NotFound,  // the server answered, but not with the picture
        NotAPicture,
        TimedOut,
        Unreachable,  // no answer at all
    };
    struct Mark {
        State state = State::None;
        QString text;  // what the mark's tooltip says
    };
    Mark markOf(const QLineEdit* pictureBox) const;
    // The mark's action inside the box; null while the box shows none.
    QAction* markAction(const QLineEdit* pictureBox) const;
    // The thumbnail shown for a focused or hovered box (a tooltip window): the picture and
    // a line with its size.
    QWidget* thumbnailPopup() const { return popup_.data(); }
    QLabel* thumbnailPicture() const { return popupPicture_; }
    QLabel* thumbnailCaption() const { return popupCaption_; }

    // No data for this long ends a load (default 15 s, whole seconds rounded up).
    void setTimeoutMilliseconds(int milliseconds) { timeoutMilliseconds_ = milliseconds; }
    // Typing waits this long after the last key before its address loads (default 400 ms).
    void setSettleMilliseconds(int milliseconds);

    // While paused, no load starts (the marks of new addresses show loading); resuming
    // starts what waits.
    void setPaused(bool paused);

    // How many loads have been started so far (each address once).
    int loadsStarted() const { return loadsStarted_; }

    // Loads the whole picture of a group's picture address (as typed) through the same
    // fetcher, ahead of the checks waiting; `done` then runs in `context`'s thread with the
    // picture, or a null picture and why it cannot be shown (in Chinese). An address that
    // is not a web address is told at once.
    using PictureReady = std::function<void(const QImage& picture, const QString& why)>;
    void loadPicture(const QString& typedAddress, QObject* context, PictureReady done);

signals:
    // A box's mark changed.
    void markChanged(QLineEdit* pictureBox);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Result {
        bool done = false;
        State failure = State::None;  // for a failed load
        QString why;
        std::optional<PictureSize> size;
        QImage thumbnail;
    };
    void watchNewBoxes();
    void startLoads();
    void queueLoads(const QStringList& wanted);
    void refreshMarks();
    void refreshMark(QLineEdit* box);
    void onLoaded(const QString& address, Result result);
    void adoptDownload(const PictureFetcher::Download& download);
    // How a download went, read on the fetcher's worker; with a thumbnail when asked.
    static Result resultOf(const PictureFetcher::Download& download, bool withThumbnail);
    std::optional<PictureSize> expectedSize() const;
    void showThumbnail(QLineEdit* box);
    // The download address of the picture that `box` shows; empty for any other box.
    QString addressOf(const QLineEdit* box) const;

    const CarouselDocument& document_;
    ImageGroupList& groups_;
    QTimer* settle_;
    QPointer<QWidget> popup_;
    QLabel* popupPicture_;
    QLabel* popupCaption_;
    QPointer<QLineEdit> popupFor_;
    QHash<const QLineEdit*, QAction*> actions_;
    QHash<const QLineEdit*, Mark> marks_;
    QHash<QString, Result> results_;  // by download address; an entry without `done` is loading
    int timeoutMilliseconds_ = 15000;
    int loadsStarted_ = 0;
    bool paused_ = false;
    QPointer<PictureFetcher> fetcher_;
    QHash<QString, PictureFetcher::Ticket> loading_;  // the requests of the entries still loading
};

}  // namespace zova

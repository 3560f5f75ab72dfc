/*
 * Downloads the pictures that the groups' addresses name and marks their boxes with the outcome:
 * loading, fine, a size unlike the expected one, or a failure. A change in the document or the
 * group list restarts a settle timer; when it runs out, startLoads() queues the addresses that
 * have no result yet, and resultOf() turns the finished download into a Result. The results are
 * kept by address in results_, from which refreshMark() derives a box's mark and showThumbnail()
 * the small popup. loadPicture() goes its own way: it hands a caller the picture in full size and
 * stores nothing in results_.
 */
#include "editor/picture_checker.h"

#include "document/carousel_document.h"
#include "editor/image_group_list.h"
#include "http/http_request.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace zova {

namespace {

constexpr int kThumbnailSide = 160;
// adoptDownload() applies the same limit as the checker's own requests, so a picture is judged
// alike whoever downloaded it.
constexpr qint64 kMaximumPictureBytes = PictureFetcher::kDefaultMaximumBytes;

// The marks, drawn at the box's icon size.
QIcon markIcon(PictureChecker::State state)
{
    using State = PictureChecker::State;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (state) {
    case State::Loading:
        painter.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 4));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc starts at twelve o'clock and runs 270 degrees by way of nine and six, which leaves
        // the upper right quarter open.
        painter.drawArc(QRectF(5, 5, 22, 22), 90 * 16, 270 * 16);
        break;
    case State::Fine:
        painter.setBrush(QColor(0x2E, 0x9D, 0x3E));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF({QPointF(9, 16), QPointF(14, 21), QPointF(23, 11)}));
        break;
    // The braces keep the path local to this case; without them the jump to the default label
    // would cross its initialisation, which C++ does not allow.
    case State::SizeDiffers: {
        QPainterPath triangle;
        triangle.moveTo(16, 2);
        triangle.lineTo(30, 29);
        triangle.lineTo(2, 29);
        triangle.closeSubpath();
        painter.fillPath(triangle, QColor(0xE8, 0x8A, 0x00));
        painter.setPen(pen);
        painter.drawLine(QPointF(16, 11), QPointF(16, 19));
        // The round cap of the 4 pixel pen turns this single point into the dot of the exclamation
        // mark.
        painter.drawPoint(QPointF(16, 25));
        break;
    }
    // The failure states share the red cross and differ in their text alone. State::None would
    // land here too, but refreshMark() hides the action instead of asking for an icon.
    default:
        painter.setBrush(QColor(0xD3, 0x2F, 0x2F));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        painter.setPen(pen);
        painter.drawLine(QPointF(11, 11), QPointF(21, 21));
        painter.drawLine(QPointF(21, 11), QPointF(11, 21));
        break;
    }
    return QIcon(pixmap);
}

// Words the failures that resultOf() files under Unreachable. A time-out never gets this far,
// since resultOf() gives it a state and a text of its own.
QString unreachableReason(HttpFailure failure)
{
    switch (failure) {
    case HttpFailure::HostNotFound: return QStringLiteral("找不到这个服务器");
    case HttpFailure::Secure: return QStringLiteral("无法和服务器建立安全连接");
    case HttpFailure::TooLarge: return QStringLiteral("图片太大");
    case HttpFailure::BadAddress: return QStringLiteral("这个地址无法使用");
    case HttpFailure::Helper: return QStringLiteral("程序的网络组件无法运行，请重新安装本程序");
    default: return QStringLiteral("连不上服务器");
    }
}

QString sizeText(const PictureSize& size) { return QStringLiteral("%1×%2").arg(size.width).arg(size.height); }

// Gives no value for an empty text, for one that is not a whole number ("12px"), for one too large
// for an int, and for zero or less, so callers need no further range check.
std::optional<int> positiveNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

PictureChecker::PictureChecker(const CarouselDocument& document, ImageGroupList& groups, PictureFetcher& fetcher,
                               QObject* parent)
    : QObject(parent), document_(document), groups_(groups), settle_(new QTimer(this)), fetcher_(&fetcher)
{
    settle_->setSingleShot(true);
    // Every start() begins the wait anew, so typing with pauses shorter than this leads to one
    // round of loads after the last key, not one per character.
    settle_->setInterval(400);
    connect(settle_, &QTimer::timeout, this, &PictureChecker::startLoads);

    // A window of its own, owned by the main window (which takes it down).
    auto* frame = new QFrame(groups_.viewport()->window(), Qt::ToolTip | Qt::FramelessWindowHint);
    frame->setFrameShape(QFrame::Box);
    frame->setObjectName(QStringLiteral("pictureThumbnail"));
    popup_ = frame;
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    popupPicture_ = new QLabel(popup_);
    popupPicture_->setAlignment(Qt::AlignCenter);
    popupCaption_ = new QLabel(popup_);
    popupCaption_->setAlignment(Qt::AlignCenter);
    layout->addWidget(popupPicture_);
    layout->addWidget(popupCaption_);

    connect(&groups_, &ImageGroupList::groupCountChanged, this, [this] {
        watchNewBoxes();
        // Started before the marks are refreshed: refreshMark() reads the running timer as "about
        // to load" and shows the loading mark at once.
        settle_->start();
        refreshMarks();
    });
    connect(&document_, &CarouselDocument::addressChanged, this, [this](int index, CarouselDocument::Address address) {
        if (address != CarouselDocument::Address::Picture || index >= groups_.groupCount())
            return;  // a row still to come is marked when it comes
        settle_->start();
        // The first picture may be what the others are compared with.
        if (index == 0)
            refreshMarks();
        else
            refreshMark(groups_.row(index).pictureBox);
    });
    // The module's width and height are the two text fields that expectedSize() compares pictures
    // with. A change needs no download, just a new look at the results already held.
    connect(&document_, &CarouselDocument::textChanged, this, [this](TextField field) {
        if (field == &CarouselSettings::moduleWidth || field == &CarouselSettings::moduleHeight) refreshMarks();
    });
    // What other parts of the window downloaded is taken as it is.
    connect(fetcher_, &PictureFetcher::downloaded, this, &PictureChecker::adoptDownload);
    // Nothing loads before the designer first changes the groups: the program's start
    // stays free of downloads, and the sample picture shows no mark until then.
    watchNewBoxes();
}

// Withdraws the requests still open, because their callbacks capture this object. The fetcher may
// have been destroyed first, hence the test.
PictureChecker::~PictureChecker()
{
    if (fetcher_) {
        for (const PictureFetcher::Ticket ticket : std::as_const(loading_))
            fetcher_->withdraw(ticket);
    }
}

void PictureChecker::setSettleMilliseconds(int milliseconds) { settle_->setInterval(milliseconds); }

// A pause holds back new loads but leaves those already queued alone. Changes made meanwhile are
// not lost: resuming starts the timer, and startLoads() then reads all addresses from the document
// afresh.
void PictureChecker::setPaused(bool paused)
{
    paused_ = paused;
    if (!paused_) settle_->start();
}

// Can be called again whenever the number of groups changes: boxes that already have an action are
// skipped, so none gets a second mark or event filter.
void PictureChecker::watchNewBoxes()
{
    for (int index = 0; index < groups_.groupCount(); ++index) {
        QLineEdit* box = groups_.row(index).pictureBox;
        if (actions_.contains(box)) continue;
        // The box is the action's parent and deletes it, so actions_ must drop its pointer when
        // the box goes.
        auto* action = new QAction(box);
        action->setObjectName(QStringLiteral("pictureCheckMark"));
        action->setVisible(false);
        box->addAction(action, QLineEdit::TrailingPosition);
        connect(action, &QAction::triggered, this, [this, box] { showThumbnail(box); });
        actions_.insert(box, action);
        box->installEventFilter(this);
        // The box is being destroyed here and serves as a key, nothing more. popupFor_ is null by
        // now if it pointed to this box; popup_ is tested as well because the closing window may
        // have deleted it earlier.
        connect(box, &QObject::destroyed, this, [this, box] {
            actions_.remove(box);
            marks_.remove(box);
            if (popupFor_.isNull() && !popup_.isNull()) popup_->hide();
        });
    }
}

// Gives an empty string for a box that is not a picture box, such as a group's link box, and for a
// row that the document has no group for. Callers treat that like an address that cannot be
// downloaded.
QString PictureChecker::addressOf(const QLineEdit* box) const
{
    const int index = groups_.groupOf(box);
    if (index < 0 || index >= document_.groupCount() || groups_.row(index).pictureBox != box) return QString();
    return PictureFetcher::downloadAddress(document_.group(index).picture);
}

PictureChecker::Mark PictureChecker::markOf(const QLineEdit* pictureBox) const { return marks_.value(pictureBox); }

QAction* PictureChecker::markAction(const QLineEdit* pictureBox) const
{
    QAction* action = actions_.value(pictureBox);
    return action != nullptr && action->isVisible() ? action : nullptr;
}

// Both numbers must be valid for the module's size to count. With a width of 800 and an empty
// height, the size of the first picture is used, say 790×480; until that is known there is no
// expected size, and a readable picture counts as fine.
std::optional<PictureSize> PictureChecker::expectedSize() const
{
    const std::optional<int> width = positiveNumber(document_.text(&CarouselSettings::moduleWidth));
    const std::optional<int> height = positiveNumber(document_.text(&CarouselSettings::moduleHeight));
    if (width && height) return PictureSize{*width, *height};
    // Without the module's size, the first group's picture sets the size of the others.
    const QString first = PictureFetcher::downloadAddress(document_.group(0).picture);
    const auto found = results_.constFind(first);
    if (found != results_.cend() && found->done && found->size) return found->size;
    return std::nullopt;
}

void PictureChecker::refreshMarks()
{
    for (int index = 0; index < groups_.groupCount(); ++index)
        refreshMark(groups_.row(index).pictureBox);
}

// Works out the mark from the address, the stored result and the timer, so it can be called at any
// time and in any order. The tests go from "no address" through "not finished" and "failed" to the
// comparison of sizes.
void PictureChecker::refreshMark(QLineEdit* box)
{
    QAction* action = actions_.value(box);
    if (action == nullptr) return;
    Mark mark;
    const QString address = addressOf(box);
    const auto found = results_.constFind(address);
    if (address.isEmpty()) {
        mark = {State::None, QString()};
    } else if (found == results_.cend() && !settle_->isActive() && !(fetcher_ && fetcher_->isLoading(address))) {
        mark = {State::None, QString()};  // not asked for yet
    } else if (found == results_.cend() || !found->done) {
        // Covers the wait for the settle timer, a queued request and a running one alike.
        mark = {State::Loading, QStringLiteral("正在检查图片……")};
    } else if (found->failure != State::None) {
        mark = {found->failure, found->why};
    } else {
        // A finished result without a failure has a size, because resultOf() reports NotAPicture
        // otherwise; the dereferences below rely on that. The comparison is exact: 800×601 against
        // 800×600 is marked as different.
        const std::optional<PictureSize> expected = expectedSize();
        if (expected && *expected != *found->size)
            mark = {State::SizeDiffers,
                    QStringLiteral("图片尺寸%1，和模块尺寸%2不一样").arg(sizeText(*found->size), sizeText(*expected))};
        else
            mark = {State::Fine, QStringLiteral("图片尺寸%1").arg(sizeText(*found->size))};
    }
    const Mark old = marks_.value(box);
    // Leaving here when nothing changed spares redrawing the icon and keeps markChanged to real
    // changes, although refreshMarks() goes over all boxes for a single event.
    if (old.state == mark.state && old.text == mark.text) return;
    // Stored before the popup is refreshed below, since showThumbnail() takes its caption from
    // marks_.
    marks_.insert(box, mark);
    action->setVisible(mark.state != State::None);
    if (mark.state != State::None) action->setIcon(markIcon(mark.state));
    action->setToolTip(mark.text);
    action->setText(mark.text);
    if (popupFor_ == box && popup_->isVisible()) showThumbnail(box);
    emit markChanged(box);
}

void PictureChecker::startLoads()
{
    if (paused_) return;
    // An address that several groups share is listed once and so loaded once; onLoaded() then
    // marks all its boxes.
    QStringList wanted;
    for (int index = 0; index < document_.groupCount(); ++index) {
        const QString address = PictureFetcher::downloadAddress(document_.group(index).picture);
        if (!address.isEmpty() && !wanted.contains(address)) wanted.append(address);
    }
    queueLoads(wanted);
    // Comes after queueLoads(), whose new unfinished entries keep the loading marks up now that
    // the timer has stopped.
    refreshMarks();
}

void PictureChecker::queueLoads(const QStringList& wanted)
{
    if (!fetcher_) return;
    // Loads not started yet for addresses no box holds any more are dropped.
    for (auto load = loading_.begin(); load != loading_.end();) {
        // A load that has already started is left to finish even if its address was typed over;
        // its result stays in results_ and is there at once if the address comes back.
        if (wanted.contains(load.key()) || !fetcher_->isWaiting(load.value())) {
            ++load;
            continue;
        }
        fetcher_->withdraw(load.value());
        // The unfinished entry has to go along with the request. Left behind, it would make the
        // loop below skip the address if it were typed again, and the box would show the loading
        // mark for ever.
        results_.remove(load.key());
        load = loading_.erase(load);
    }
    for (const QString& address : wanted) {
        // Finished, failed and pending addresses all have an entry, so none of them is requested a
        // second time here.
        if (results_.contains(address)) continue;
        // This empty result, with done unset, stands for "under way" until onLoaded() replaces it.
        results_.insert(address, Result{});
        PictureFetcher::Request request;
        request.timeoutMilliseconds = timeoutMilliseconds_;
        request.maximumBytes = kMaximumPictureBytes;
        request.prepare = [](const PictureFetcher::Download& download) -> std::any { return resultOf(download, true); };
        request.context = this;
        request.done = [this, address](const PictureFetcher::Download&, std::any& prepared) {
            loading_.remove(address);
            onLoaded(address, std::any_cast<Result>(std::move(prepared)));
        };
        // A download of the same address under way (the first picture's size detection)
        // answers this one too.
        loading_.insert(address, fetcher_->fetch(address, std::move(request)));
        ++loadsStarted_;
    }
}

// Judges a download in steps: first the connection, then the server's answer, then the content.
// Just status 200 counts as found. The bytes are read through a view, without a copy, so the view
// must not outlive the call.
PictureChecker::Result PictureChecker::resultOf(const PictureFetcher::Download& download, bool withThumbnail)
{
    Result result;
    result.done = true;
    const std::string_view body(download.bytes.constData(), static_cast<std::size_t>(download.bytes.size()));
    if (download.failure == HttpFailure::TimedOut) {
        result.failure = State::TimedOut;
        result.why = QStringLiteral("图片加载超时：服务器太久没有回应");
    } else if (download.failure != HttpFailure::None) {
        // By the kind of failure: the system's own text may be in any language.
        result.failure = State::Unreachable;
        result.why = QStringLiteral("图片无法加载：%1").arg(unreachableReason(download.failure));
    } else if (download.status != 200) {
        result.failure = State::NotFound;
        result.why = QStringLiteral("找不到图片：服务器回答 %1").arg(download.status);
    } else {
        result.size = readPictureSize(body);
        if (!result.size) {
            result.failure = State::NotAPicture;
            result.why = QStringLiteral("这个地址不是图片");
        } else if (withThumbnail) {
            // A picture whose size can be read but which Qt cannot decode still counts as good; it
            // merely has no thumbnail, and the popup shows the caption alone. Scaling fits the
            // longer side to 160 in both directions: 800×400 becomes 160×80, and so does 40×20.
            QImage picture;
            picture.loadFromData(download.bytes);
            if (!picture.isNull())
                result.thumbnail =
                    picture.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    return result;
}

// Gives `done` the picture and an empty text, or a null picture and the reason. For an address
// that cannot be downloaded `done` runs before this function returns, so the caller must be ready
// for it by then.
void PictureChecker::loadPicture(const QString& typedAddress, QObject* context, PictureReady done)
{
    const QString address = PictureFetcher::downloadAddress(typedAddress);
    if (address.isEmpty()) {
        done(QImage(), typedAddress.trimmed().isEmpty() ? QStringLiteral("这一组还没有填写图片地址")
                                                        : QStringLiteral("图片地址不是网址，无法显示图片"));
        return;
    }
    if (!fetcher_) return;
    struct Loaded {
        QImage picture;
        QString why;
    };
    PictureFetcher::Request request;
    request.timeoutMilliseconds = timeoutMilliseconds_;
    request.maximumBytes = kMaximumPictureBytes;
    request.urgent = true;
    request.prepare = [](const PictureFetcher::Download& download) -> std::any {
        const Result result = resultOf(download, false);
        Loaded loaded;
        // Decodes at full size, which is why the stored results cannot serve here: they keep no
        // more than a thumbnail. A file that passes resultOf() may still fail to decode and then
        // gets the message about its format.
        if (result.failure == State::None) loaded.picture.loadFromData(download.bytes);
        loaded.why = result.failure != State::None ? result.why
                     : loaded.picture.isNull() ? QStringLiteral("图片无法显示：本程序读不了这种图片格式")
                                               : QString();
        return loaded;
    };
    request.context = context;
    request.done = [done = std::move(done)](const PictureFetcher::Download&, std::any& prepared) {
        // The type must match what `prepare` returns; std::any_cast throws on any other.
        const auto& loaded = std::any_cast<const Loaded&>(prepared);
        done(loaded.picture, loaded.why);
    };
    const PictureFetcher::Ticket ticket = fetcher_->fetch(address, std::move(request));
    // Nobody waits for the picture once its dialog has gone.
    connect(context, &QObject::destroyed, fetcher_, [fetcher = fetcher_, ticket] {
        // The connection lasts as long as the context, so this also runs for a ticket whose
        // picture arrived long ago.
        if (fetcher) fetcher->withdraw(ticket);
    });
}

void PictureChecker::adoptDownload(const PictureFetcher::Download& download)
{
    // An entry that is still pending counts as present too: the checker's own request will fill it
    // in.
    if (results_.contains(download.address) || !download.complete() || download.bytes.size() > kMaximumPictureBytes)
        return;
    onLoaded(download.address, resultOf(download, true));
}

void PictureChecker::onLoaded(const QString& address, Result result)
{
    results_.insert(address, std::move(result));
    // All marks, not one: several boxes may hold this address, and if it is the first group's, its
    // size may be what the others are compared with.
    refreshMarks();
}

// Also called by refreshMark() while the popup is open, so the popup closes by itself when its box
// changes to an address that has no finished result.
void PictureChecker::showThumbnail(QLineEdit* box)
{
    const auto found = results_.constFind(addressOf(box));
    if (found == results_.cend() || !found->done || !box->isVisible()) {
        popup_->hide();
        return;
    }
    popupFor_ = box;
    if (found->thumbnail.isNull())
        popupPicture_->clear();
    else
        popupPicture_->setPixmap(QPixmap::fromImage(found->thumbnail));
    // The hidden label takes no room in the layout, so adjustSize() shrinks the popup to the
    // caption.
    popupPicture_->setVisible(!found->thumbnail.isNull());
    popupCaption_->setText(marks_.value(box).text);
    popup_->adjustSize();
    // Needs the final width from adjustSize(). The right edges line up: a popup 170 wide under a
    // box 300 wide starts 130 to the right of the box's left edge, 2 pixels below it; a wider
    // popup sticks out on the left.
    popup_->move(box->mapToGlobal(QPoint(box->width() - popup_->width(), box->height() + 2)));
    popup_->show();
}

// Returns false in every case, so the box still handles its events itself.
bool PictureChecker::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box == nullptr || !actions_.contains(box)) return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::Enter: showThumbnail(box); break;
    case QEvent::FocusOut:
        // The popup may meanwhile belong to another box that the mouse has entered, and must then
        // stay.
        if (popupFor_ == box) popup_->hide();
        break;
    case QEvent::Leave:
        // While the box has the focus the popup stays when the mouse leaves; losing the focus
        // closes it.
        if (popupFor_ == box && !box->hasFocus()) popup_->hide();
        break;
    default: break;
    }
    return false;
}

}  // namespace zova

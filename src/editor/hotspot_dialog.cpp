/*
 * Lets a group's hotspots be drawn, moved, resized and removed on its picture and edited in a
 * table beside it. The canvas owns the working copy of the hotspots in picture pixels and converts
 * to its own smaller pixels only to paint and to read the mouse. The dialog keeps the table in
 * step through the canvas's signals, and sends link and title edits back with setLink and
 * setTitle. Its flag filling_ stops each side from answering changes that came from the other. The
 * document is only read: the caller takes the result from hotspots().
 */
#include "editor/hotspot_dialog.h"

#include "generator/carousel_settings.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zova {

namespace {

// The module's size when its boxes hold none: the drawing then has nothing to stand on.
constexpr QSize kNoModuleSize(1920, 400);

// How far the button must go before a press on empty picture draws.
constexpr double kDrawThreshold = 3;

// The text of a hotspot's first table cell: x 120, y 40, width 300 and height 80 give "120,40
// 300×80", in picture pixels whatever the canvas's scale.
QString placeText(const CarouselDocument::Hotspot& spot)
{
    return QStringLiteral("%1,%2  %3×%4").arg(spot.x).arg(spot.y).arg(spot.width).arg(spot.height);
}

}  // namespace

// The picture size must be positive both ways, as the scale divides by it; HotspotDialog passes
// kNoModuleSize when the module has no usable size.
HotspotCanvas::HotspotCanvas(QSize pictureSize, QVector<Hotspot> hotspots, QWidget* parent)
    : QWidget(parent), pictureSize_(pictureSize), hotspots_(std::move(hotspots))
{
    // The 1.0 keeps small modules from being enlarged. For 1920 by 400 the candidates are 1.0,
    // 0.4167 and 1.125, so the scale is 0.4167 and the canvas 800 by 167.
    scale_ =
        std::min({1.0, double(kMaximumWidth) / pictureSize_.width(), double(kMaximumHeight) / pictureSize_.height()});
    // A very flat module could round to nothing: 8000 by 3 has the scale 0.1 and a height of 0.3,
    // which the lower bound makes 1.
    setFixedSize(std::max(1, int(std::lround(pictureSize_.width() * scale_))),
                 std::max(1, int(std::lround(pictureSize_.height() * scale_))));
    // Without a focus policy the widget would not get the Delete and arrow keys.
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button down too, so that the cursor can show what a press would
    // do.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

// Scales once, to exactly the canvas's size, so paintEvent can copy the pixmap to the corner
// without scaling it on each repaint.
void HotspotCanvas::setPicture(const QImage& picture)
{
    // As the slide shows it: over the module's whole width and height.
    picture_ = QPixmap::fromImage(picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    update();
}

QPoint HotspotCanvas::canvasPoint(QPoint point) const
{
    return QPoint(int(std::lround(point.x() * scale_)), int(std::lround(point.y() * scale_)));
}

// The inverse of canvasPoint, held to the picture when a drag leaves the canvas. The full width
// and height are allowed because a right or bottom edge may lie there. At the scale 0.4167 canvas
// x 400 becomes 960, and neighbouring canvas pixels are about 2.4 picture pixels apart.
QPoint HotspotCanvas::picturePoint(QPointF point) const
{
    const int x = int(std::lround(point.x() / scale_));
    const int y = int(std::lround(point.y() / scale_));
    return QPoint(std::clamp(x, 0, pictureSize_.width()), std::clamp(y, 0, pictureSize_.height()));
}

// Left unrounded, so that hit tests, handles and painting all use the same edges.
QRectF HotspotCanvas::canvasRect(const Hotspot& spot) const
{
    return QRectF(spot.x * scale_, spot.y * scale_, spot.width * scale_, spot.height * scale_);
}

// An index out of range selects nothing. An unchanged selection returns before the signal, so a
// listener that selects the same row again starts no loop.
void HotspotCanvas::select(int index)
{
    if (index < -1 || index >= hotspots_.size()) index = -1;
    if (index == selected_) return;
    selected_ = index;
    update();
    emit selectionChanged(selected_);
}

// Emits nothing: the text comes from the table, which shows it already, and the canvas paints no
// links. setTitle does the same.
void HotspotCanvas::setLink(int index, const QString& link)
{
    if (index >= 0 && index < hotspots_.size()) hotspots_[index].link = link;
}

void HotspotCanvas::setTitle(int index, const QString& title)
{
    if (index >= 0 && index < hotspots_.size()) hotspots_[index].title = title;
}

// The selection is cleared before the signals because fillList reads selected() while it answers
// hotspotsChanged; the old index could by then name another hotspot or none.
void HotspotCanvas::removeSelected()
{
    if (selected_ < 0) return;
    hotspots_.remove(selected_);
    selected_ = -1;
    update();
    emit hotspotsChanged();
    emit selectionChanged(-1);
}

// The handles are centred on the corners, so they reach about half of kHandleSide outside the
// rectangle. The corners run clockwise from the top left, an order that mousePressEvent and
// mouseMoveEvent rely on.
int HotspotCanvas::handleAt(QPointF point) const
{
    if (selected_ < 0) return -1;
    const QRectF r = canvasRect(hotspots_[selected_]);
    const QPointF corners[] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    for (int i = 0; i < 4; ++i) {
        QRectF handle(0, 0, kHandleSide, kHandleSide);
        handle.moveCenter(corners[i]);
        if (handle.contains(point)) return i;
    }
    return -1;
}

// Looking at the selected rectangle first lets it be dragged even where a later one covers it.
int HotspotCanvas::hotspotAt(QPointF point) const
{
    // The one drawn last is on top; the selected one before all.
    if (selected_ >= 0 && canvasRect(hotspots_[selected_]).contains(point)) return selected_;
    for (int i = static_cast<int>(hotspots_.size()) - 1; i >= 0; --i) {
        if (canvasRect(hotspots_[i]).contains(point)) return i;
    }
    return -1;
}

// Sets only the place and size, so a resize keeps the link and title. The two points may lie in
// any order, which lets a drag cross its anchor and flip the rectangle.
void HotspotCanvas::spanRectangle(Hotspot& spot, QPoint anchor, QPoint point) const
{
    const int width = pictureSize_.width();
    const int height = pictureSize_.height();
    int left = std::min(anchor.x(), point.x());
    int top = std::min(anchor.y(), point.y());
    int right = std::max(anchor.x(), point.x());
    int bottom = std::max(anchor.y(), point.y());
    // At least one pixel each way, still inside.
    if (right == left) right < width ? ++right : --left;
    // From 100 to 100 the far edge becomes 101. At the picture's far edge there is no room, so the
    // near edge steps back: 400 to 400 in a height of 400 becomes 399 to 400.
    if (bottom == top) bottom < height ? ++bottom : --top;
    spot.x = std::clamp(left, 0, width - 1);
    spot.y = std::clamp(top, 0, height - 1);
    spot.width = std::clamp(right, spot.x + 1, width) - spot.x;
    spot.height = std::clamp(bottom, spot.y + 1, height) - spot.y;
}

// Stops at the picture's edges, and a step that changes nothing emits no signal. A rectangle
// larger than the picture gets the range 0 to 0, since std::clamp needs an upper bound not below
// the lower one.
void HotspotCanvas::moveSelected(int dx, int dy)
{
    if (selected_ < 0) return;
    Hotspot& spot = hotspots_[selected_];
    const int x = std::clamp(spot.x + dx, 0, std::max(0, pictureSize_.width() - spot.width));
    const int y = std::clamp(spot.y + dy, 0, std::max(0, pictureSize_.height() - spot.height));
    if (x == spot.x && y == spot.y) return;
    spot.x = x;
    spot.y = y;
    update();
    emit hotspotsChanged();
}

// Chooses what the following moves do. Handles are tested before rectangles because they overlap
// the rectangle's inside and reach outside it, where hotspotAt would find nothing.
void HotspotCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF at = event->position();
    pressedAt_ = at;
    if (const int handle = handleAt(at); handle >= 0) {
        // The corner across from the handle stays.
        const Hotspot& spot = hotspots_[selected_];
        // In handleAt's order, so two steps on is the corner across: handle 3, bottom left, gives
        // (3 + 2) % 4 = 1, top right.
        const QPoint corners[] = {{spot.x, spot.y},
                                  {spot.x + spot.width, spot.y},
                                  {spot.x + spot.width, spot.y + spot.height},
                                  {spot.x, spot.y + spot.height}};
        anchor_ = corners[(handle + 2) % 4];
        drag_ = Drag::Resize;
        return;
    }
    if (const int hit = hotspotAt(at); hit >= 0) {
        select(hit);
        // Moves are measured from this copy and the press point, not from the last move, so
        // rounding does not add up over a long drag.
        grabbed_ = hotspots_[hit];
        drag_ = Drag::Move;
        return;
    }
    // No rectangle is made yet. While drawing, an empty selection means that the threshold has not
    // been passed, so a mere click on empty picture just deselects.
    select(-1);
    anchor_ = picturePoint(at);
    drag_ = Drag::Draw;
}

void HotspotCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (drag_ == Drag::None) {
        const int handle = handleAt(at);
        // Handles 0 and 2 lie on the diagonal from top left to bottom right, 1 and 3 on the other.
        setCursor(handle == 0 || handle == 2   ? Qt::SizeFDiagCursor
                  : handle == 1 || handle == 3 ? Qt::SizeBDiagCursor
                  : hotspotAt(at) >= 0         ? Qt::SizeAllCursor
                                               : Qt::CrossCursor);
        return;
    }
    switch (drag_) {
    case Drag::Draw:
        if (selected_ < 0) {
            // Measured in canvas pixels, so the feel of the drag does not depend on the picture's
            // scale.
            if (QLineF(pressedAt_, at).length() < kDrawThreshold) return;
            if (hotspots_.size() >= static_cast<qsizetype>(kMaximumHotspotsPerGroup)) {
                // Ending the drag here makes capReached come once per press, not with each further
                // move.
                drag_ = Drag::None;
                emit capReached();
                return;
            }
            // The new rectangle gets its place before it is selected, since select emits at once.
            // The table has no row for it then; hotspotsChanged below makes fillList add the row
            // and select it.
            hotspots_.append(Hotspot{});
            spanRectangle(hotspots_.last(), anchor_, picturePoint(at));
            select(static_cast<int>(hotspots_.size()) - 1);
        }
        spanRectangle(hotspots_[selected_], anchor_, picturePoint(at));
        break;
    case Drag::Resize: spanRectangle(hotspots_[selected_], anchor_, picturePoint(at)); break;
    case Drag::Move: {
        const QPointF moved = at - pressedAt_;
        Hotspot& spot = hotspots_[selected_];
        // At the scale 0.4167 a drag of 10 canvas pixels moves the rectangle by 24 picture pixels.
        // The size stays, so the bound is the picture's width less the rectangle's.
        spot.x = std::clamp(grabbed_.x + int(std::lround(moved.x() / scale_)), 0,
                            std::max(0, pictureSize_.width() - spot.width));
        spot.y = std::clamp(grabbed_.y + int(std::lround(moved.y() / scale_)), 0,
                            std::max(0, pictureSize_.height() - spot.height));
        break;
    }
    case Drag::None: break;
    }
    update();
    emit hotspotsChanged();
}

void HotspotCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button in the middle of a drag does not end it.
    if (event->button() == Qt::LeftButton) drag_ = Drag::None;
    QWidget::mouseReleaseEvent(event);
}

void HotspotCanvas::keyPressEvent(QKeyEvent* event)
{
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace: removeSelected(); break;
    case Qt::Key_Left: moveSelected(-step, 0); break;
    case Qt::Key_Right: moveSelected(step, 0); break;
    case Qt::Key_Up: moveSelected(0, -step); break;
    case Qt::Key_Down: moveSelected(0, step); break;
    // Other keys go on to the base class, which ignores them, so the dialog still gets Escape and
    // Enter.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void HotspotCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (picture_.isNull())
        painter.fillRect(rect(), QColor(0xDD, 0xDD, 0xDD));
    else
        painter.drawPixmap(0, 0, picture_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Painted in list order, later ones on top, which is why hotspotAt searches from the end. The
    // number drawn is the index plus one, like the table's row header.
    for (int i = 0; i < hotspots_.size(); ++i) {
        const QRectF r = canvasRect(hotspots_[i]);
        const bool chosen = i == selected_;
        painter.fillRect(r, chosen ? QColor(255, 140, 0, 90) : QColor(30, 144, 255, 70));
        painter.setPen(QPen(chosen ? QColor(255, 120, 0) : QColor(20, 110, 220), chosen ? 2 : 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        painter.setPen(Qt::white);
        painter.drawText(r.adjusted(3, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(i + 1));
    }
    // A second pass, so that no rectangle painted later covers the handles of the selected one.
    if (selected_ >= 0) {
        const QRectF r = canvasRect(hotspots_[selected_]);
        painter.setPen(QColor(255, 120, 0));
        painter.setBrush(Qt::white);
        for (const QPointF corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}) {
            QRectF handle(0, 0, kHandleSide, kHandleSide);
            handle.moveCenter(corner);
            painter.drawRect(handle);
        }
    }
}

HotspotDialog::HotspotDialog(const CarouselDocument& document, int index, PictureChecker& loader, QWidget* parent)
    : QDialog(parent), index_(index)
{
    setObjectName(QStringLiteral("hotspotDialog"));
    setWindowTitle(QStringLiteral("编辑热区 - 第%1组").arg(index + 1));
    // toInt gives 0 for text that is not a number, so empty and malformed boxes both count as no
    // size.
    const int width = document.text(&CarouselSettings::moduleWidth).toInt();
    const int height = document.text(&CarouselSettings::moduleHeight).toInt();
    const bool sized = width > 0 && height > 0;
    // An index outside the document gives an empty group: no hotspots and no picture address.
    const CarouselDocument::Group group =
        index >= 0 && index < document.groupCount() ? document.group(index) : CarouselDocument::Group{};
    canvas_ = new HotspotCanvas(sized ? QSize(width, height) : kNoModuleSize, group.hotspots, this);
    canvas_->setObjectName(QStringLiteral("hotspotCanvas"));
    // Disabled, the canvas takes no mouse or keys, but the table can still call select, setLink
    // and setTitle on it.
    canvas_->setEnabled(sized);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("hotspotPictureNote"));
    note_->setWordWrap(true);
    auto* hint = new QLabel(QStringLiteral("在图片上拖动可画出热区；拖动热区可移动它，拖动它的角可调整大小；"
                                           "Delete 删除选中的热区，方向键每次移动1像素（按住 Shift 每次10像素）。"),
                            this);
    hint->setWordWrap(true);

    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName(QStringLiteral("hotspotList"));
    list_->setHorizontalHeaderLabels({QStringLiteral("位置"), QStringLiteral("链接地址"), QStringLiteral("标题")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->verticalHeader()->setVisible(true);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setColumnWidth(kPlaceColumn, 120);
    list_->setColumnWidth(kLinkColumn, 220);
    list_->setMinimumWidth(480);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(note_);
    left->addWidget(canvas_, 0, Qt::AlignLeft | Qt::AlignTop);
    left->addWidget(hint);
    left->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addLayout(left);
    row->addWidget(list_, 1);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(row, 1);
    whole->addWidget(buttons);

    fillList();
    // A different row count means a hotspot was drawn or removed and the rows must be rebuilt. A
    // move or resize keeps the count, and only the place texts need to change.
    connect(canvas_, &HotspotCanvas::hotspotsChanged, this, [this] {
        if (list_->rowCount() != canvas_->hotspots().size())
            fillList();
        else
            showPlaces();
    });
    // When the table began the change, filling_ is set already and this returns; otherwise it is
    // set here so that selecting the row does not call back into the canvas.
    connect(canvas_, &HotspotCanvas::selectionChanged, this, [this](int selected) {
        if (filling_) return;
        const QScopedValueRollback<bool> filling(filling_, true);
        if (selected < 0)
            list_->clearSelection();
        else
            list_->selectRow(selected);
    });
    connect(canvas_, &HotspotCanvas::capReached, this, [this] {
        note_->setText(QStringLiteral("每组图片最多只能有%1个热区。").arg(kMaximumHotspotsPerGroup));
        // The note is hidden once the picture is shown, so setting its text would not be enough.
        note_->show();
    });
    connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (filling_) return;
        const QScopedValueRollback<bool> filling(filling_, true);
        const QList<QTableWidgetItem*> chosen = list_->selectedItems();
        canvas_->select(chosen.isEmpty() ? -1 : chosen.front()->row());
    });
    // Only the designer's own edits pass the flag. Row numbers equal hotspot indexes, since
    // fillList makes the rows in the canvas's order.
    connect(list_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_) return;
        if (item->column() == kLinkColumn)
            canvas_->setLink(item->row(), item->text());
        else if (item->column() == kTitleColumn)
            canvas_->setTitle(item->row(), item->text());
    });

    if (!sized) {
        note_->setText(QStringLiteral("模块宽度或模块高度没有填写正确，不能在图片上画热区；右边的列表仍可以修改。"));
        // Queued, so that whoever creates the dialog can connect to pictureSettled after the
        // constructor returns and still receive it.
        QMetaObject::invokeMethod(this, &HotspotDialog::pictureSettled, Qt::QueuedConnection);
        return;
    }
    note_->setText(QStringLiteral("正在加载图片……"));
    loader.loadPicture(group.picture, this, [this](const QImage& picture, const QString& why) {
        if (picture.isNull()) {
            note_->setText(QStringLiteral("%1。仍可以在空白处画热区，并在右边的列表中修改。").arg(why));
        } else {
            canvas_->setPicture(picture);
            note_->clear();
            note_->hide();
        }
        emit pictureSettled();
    });
}

// Rebuilds every row from the canvas. The table owns its items and deletes the ones setItem
// replaces.
void HotspotDialog::fillList()
{
    const QScopedValueRollback<bool> filling(filling_, true);
    const QVector<CarouselDocument::Hotspot>& spots = canvas_->hotspots();
    list_->setRowCount(static_cast<int>(spots.size()));
    for (int i = 0; i < spots.size(); ++i) {
        auto* place = new QTableWidgetItem(placeText(spots[i]));
        // The place follows the drawing and cannot be typed.
        place->setFlags(place->flags() & ~Qt::ItemIsEditable);
        list_->setItem(i, kPlaceColumn, place);
        list_->setItem(i, kLinkColumn, new QTableWidgetItem(spots[i].link));
        list_->setItem(i, kTitleColumn, new QTableWidgetItem(spots[i].title));
    }
    if (canvas_->selected() >= 0)
        list_->selectRow(canvas_->selected());
    else
        list_->clearSelection();
}

// Needs one row per hotspot, as the caller has checked. It leaves links, titles and the selection
// alone; the flag keeps setText from being taken for an edit.
void HotspotDialog::showPlaces()
{
    const QScopedValueRollback<bool> filling(filling_, true);
    const QVector<CarouselDocument::Hotspot>& spots = canvas_->hotspots();
    for (int i = 0; i < spots.size(); ++i) {
        if (QTableWidgetItem* place = list_->item(i, kPlaceColumn)) place->setText(placeText(spots[i]));
    }
}

}  // namespace zova

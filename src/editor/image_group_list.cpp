/*
 * Builds and runs the scrolling list of groups, each a row with a picture address and a link
 * address. The first row is made by the constructor and stays; further rows are copied from it and
 * removed from the end. Moving or removing a group shifts the texts between rows, while the
 * controls stay where they are. Before that, groupsRearranging tells listeners which old group
 * each row will hold. Text changes in the boxes are reported through onAddressTextChanged, and
 * Step brackets those that belong together.
 */
#include "editor/image_group_list.h"

#include "editor/built_in_picture.h"
#include "editor/message_box.h"
#include "generator/carousel_settings.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <numeric>
#include <utility>

// The pictures of the add and delete controls live in this library's resources, which a
// static library must register itself.
static void registerEditorResources() { Q_INIT_RESOURCE(editor); }

namespace zova {

namespace {

// The property that tells the first picture box from its copies. onAddressTextChanged compares it
// with kFirstTag alone; kCopyTag only has to differ from that.
const char* const kTag = "tag";
const QString kFirstTag = QStringLiteral("0");
const QString kCopyTag = QStringLiteral("33");

// A new control with the look and input rules of `source`, in the same container.
QLabel* copyLabel(const QLabel* source)
{
    // The copy lies exactly over its source until the caller moves it down to its row.
    auto* label = new QLabel(source->text(), source->parentWidget());
    label->setFont(source->font());
    label->setPalette(source->palette());
    label->setAlignment(source->alignment());
    label->setStyleSheet(source->styleSheet());
    label->setGeometry(source->geometry());
    return label;
}

// Unlike copyLabel this leaves the text out, since the caller decides what a new box holds. The
// validator is shared with the source, not copied.
QLineEdit* copyLineEdit(const QLineEdit* source)
{
    auto* box = new QLineEdit(source->parentWidget());
    box->setFont(source->font());
    box->setPalette(source->palette());
    box->setAlignment(source->alignment());
    box->setFrame(source->hasFrame());
    box->setMaxLength(source->maxLength());
    box->setValidator(source->validator());
    box->setStyleSheet(source->styleSheet());
    box->setGeometry(source->geometry());
    return box;
}

// A button that is its picture alone, without frame or padding: pressed, the picture moves
// by the style's shift; with the focus from the keyboard, the style's focus mark lies
// around it. Drawn here rather than by a style sheet, which would bring a style of its own.
class PictureButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        // The option carries the button's current state (enabled, focused, pressed), which picks
        // the icon's variant and the shift below.
        QStyleOptionButton option;
        initStyleOption(&option);
        QPainter painter(this);
        QIcon::Mode mode = (option.state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
        if (mode == QIcon::Normal && (option.state & QStyle::State_HasFocus)) mode = QIcon::Active;
        const QIcon::State state = (option.state & QStyle::State_On) ? QIcon::On : QIcon::Off;
        const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatio(), mode, state);
        // The pixmap is counted in device pixels and the layout in logical ones: 132 pixels at a
        // ratio of 2 take up 66. The real size is used because an icon may return less than was
        // asked for.
        const int pictureWidth = int(pixmap.width() / pixmap.devicePixelRatio());
        const int pictureHeight = int(pixmap.height() / pixmap.devicePixelRatio());
        QRect place((width() - pictureWidth) / 2, (height() - pictureHeight) / 2, pictureWidth, pictureHeight);
        if (option.state & (QStyle::State_On | QStyle::State_Sunken)) {
            place.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                            style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
        }
        painter.drawPixmap(place, pixmap);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies only the common base part (state, rectangle, palette), as the two option
            // types differ beyond it.
            focus.QStyleOption::operator=(option);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
};

QString capMessage() { return QString::fromUtf8(messages::kGroupCap); }

void tellLastGroupStays() { showMessage(QString::fromUtf8(messages::kLastGroupStays)); }

}  // namespace

// Groups several box changes into one step for those who watch the list (the undo
// history); steps may nest, the outermost counts.
class ImageGroupList::Step {
public:
    // Bound to scope, so the step is closed on every way out of the function. It must be a named
    // local: an unnamed temporary would end the step before the changes begin.
    explicit Step(ImageGroupList& list) : list_(list) { emit list_.stepStarted(); }
    ~Step() { emit list_.stepFinished(); }
    // A copy would emit stepFinished a second time for one stepStarted.
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

private:
    ImageGroupList& list_;
};

// Lays out the fixed first row and the controls under it. The first row is also the pattern for
// addGroup, so its fonts, palettes and positions pass to the later rows.
ImageGroupList::ImageGroupList(QWidget* window) : QObject(window)
{
    // Must come before builtInPicture is asked for the button pictures, whose paths lie in these
    // resources.
    registerEditorResources();
    viewport_ = new QFrame(window);
    viewport_->setObjectName(QStringLiteral("外形框1"));
    viewport_->setFrameShape(QFrame::NoFrame);
    viewport_->setGeometry(0, 36, 638, 240);

    // The panel is a child of the frame, which clips it; scrolling moves the panel up behind the
    // frame.
    panel_ = new QWidget(viewport_);
    panel_->setObjectName(QStringLiteral("图片框6"));
    panel_->setAutoFillBackground(true);
    QPalette panelPalette = panel_->palette();
    panelPalette.setColor(QPalette::Window, QColor(0xF1, 0xF1, 0xF1));
    panel_->setPalette(panelPalette);
    panel_->setGeometry(0, 0, 638, 240);

    scrollBar_ = new QScrollBar(Qt::Vertical, window);
    scrollBar_->setObjectName(QStringLiteral("纵向滚动条_轮播各种飘"));
    scrollBar_->setGeometry(639, 36, 16, 240);
    // The range is what the panel has beyond the frame, in pixels. Both are 240 high at first, so
    // there is nothing to scroll.
    scrollBar_->setRange(0, panel_->height() - viewport_->height());
    // The value is the number of pixels hidden at the top: 50 puts the panel at y -50.
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) { panel_->move(0, -value); });

    first_.pictureLabel = new QLabel(QStringLiteral("图片地址："), panel_);
    first_.pictureLabel->setObjectName(QStringLiteral("标签1"));
    first_.pictureLabel->setGeometry(7, 10, 57, 16);

    // The default address is in the box before watchBox connects it, so building the list reports
    // no change.
    first_.pictureBox = new QLineEdit(QString::fromLatin1(kDefaultPictureAddress), panel_);
    first_.pictureBox->setObjectName(QStringLiteral("编辑框_图片1"));
    first_.pictureBox->setGeometry(64, 8, 248, 22);
    first_.pictureBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    first_.pictureBox->setProperty(kTag, kFirstTag);
    QPalette blue = first_.pictureBox->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    first_.pictureBox->setPalette(blue);
    first_.pictureBox->setCursorPosition(0);
    watchBox(first_.pictureBox);

    first_.linkLabel = new QLabel(QStringLiteral("链接地址："), panel_);
    first_.linkLabel->setObjectName(QStringLiteral("标签2"));
    first_.linkLabel->setGeometry(323, 11, 56, 16);

    first_.linkBox = new QLineEdit(panel_);
    first_.linkBox->setObjectName(QStringLiteral("编辑框_链接1"));
    first_.linkBox->setGeometry(379, 8, 245, 22);
    first_.linkBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    watchBox(first_.linkBox);
    watchLabel(first_.pictureLabel);
    watchLabel(first_.linkLabel);

    addButton_ = new PictureButton(panel_);
    addButton_->setObjectName(QStringLiteral("图形按钮_加一组"));
    addButton_->setGeometry(243, 42, 66, 20);
    addButton_->setIcon(QIcon(QPixmap::fromImage(builtInPicture(QStringLiteral(":/pictures/add_group.png")))));
    addButton_->setIconSize(QSize(66, 20));
    addButton_->setFlat(true);
    addButton_->setCursor(Qt::PointingHandCursor);
    addButton_->setToolTip(QStringLiteral("增加一组"));
    connect(addButton_, &QPushButton::clicked, this, &ImageGroupList::addGroup);

    deleteButton_ = new QLabel(panel_);
    deleteButton_->setObjectName(QStringLiteral("图片框_删一组"));
    deleteButton_->setGeometry(322, 42, 66, 20);
    deleteButton_->setPixmap(QPixmap::fromImage(builtInPicture(QStringLiteral(":/pictures/delete_group.png"))));
    deleteButton_->setCursor(Qt::PointingHandCursor);
    deleteButton_->setToolTip(QStringLiteral("删除一组"));
    // A label has no clicked signal, so eventFilter finds the click.
    deleteButton_->installEventFilter(this);

    added_.reserve(kMaximumAddedGroups);
}

// Makes a box report its changes and answer the group keys, paste and menu. Call it after the box
// has its first text, or that text is reported as a change.
void ImageGroupList::watchBox(QLineEdit* box)
{
    // Only what the designer pastes or drops is spread over the groups; a text the program
    // sets (a settings file, an undo) stays as it is, line breaks and all.
    connect(box, &QLineEdit::textEdited, this, [this, box] { spreadEditedList(box); });
    // When "a" and "b" are pasted as two lines, textEdited comes first and its handler sets the
    // box to "a", which is reported from within. The outer notice then still carries both lines,
    // no longer matches the box and is dropped.
    connect(box, &QLineEdit::textChanged, this, [this, box](const QString& text) {
        // An edit that was spread has told its boxes already; its own notice comes after.
        if (text == box->text()) onAddressTextChanged(box);
    });
    box->installEventFilter(this);
}

void ImageGroupList::watchLabel(QLabel* label)
{
    // A group is dragged to another row by its labels.
    label->setCursor(Qt::OpenHandCursor);
    label->setToolTip(QStringLiteral("按住拖动可以调整这一组的顺序"));
    label->installEventFilter(this);
}

// The group whose row holds this height on the panel, or -1. Half the gap between boxes is added
// so that each row's band reaches equally above and below its box. The first box is at y 8, so 8
// gives group 0 and one kRowPitch lower gives group 1.
int ImageGroupList::groupAt(int panelY) const
{
    const int index = (panelY - first_.pictureBox->y() + (kRowPitch - first_.pictureBox->height()) / 2) / kRowPitch;
    // A negative height is tested by itself because integer division rounds toward zero and could
    // turn it into group 0.
    return panelY < 0 || index >= groupCount() ? -1 : index;
}

// Finds the row by comparing pointers, so boxes and labels both work. The answer holds only until
// groups are added or removed.
int ImageGroupList::groupOf(const QObject* box) const
{
    if (box == nullptr) return -1;
    for (int index = 0; index < groupCount(); ++index) {
        const Row r = row(index);
        if (box == r.pictureBox || box == r.linkBox || box == r.pictureLabel || box == r.linkLabel) return index;
    }
    return -1;
}

// Handles dragging by the labels, the row menu, paste, the Alt keys and the delete picture.
// Returning true keeps the event from the control itself.
bool ImageGroupList::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        auto* label = qobject_cast<QLabel*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the labels of a row start a drag; mouse events of the boxes give -1 and stay with
        // the box.
        const int group = label != nullptr && label != deleteButton_ ? groupOf(label) : -1;
        if (group >= 0 && mouse->button() == Qt::LeftButton) {
            if (type == QEvent::MouseButtonPress) {
                draggedGroup_ = group;
                label->setCursor(Qt::ClosedHandCursor);
            } else if (draggedGroup_ >= 0) {
                label->setCursor(Qt::OpenHandCursor);
                // The label that was pressed also gets the release, wherever the mouse is by then,
                // so the position has to be mapped to the panel to find the row under it.
                const int target = groupAt(label->mapTo(panel_, mouse->position().toPoint()).y());
                // Forgotten before the move and also when the release hits no row, so no later
                // release can use an old group.
                const int from = std::exchange(draggedGroup_, -1);
                if (target >= 0) moveGroupTo(from, target);
            }
            return true;
        }
    }
    if (type == QEvent::ContextMenu || type == QEvent::KeyPress) {
        const int group = groupOf(watched);
        if (group >= 0) {
            const Row r = row(group);
            auto* box = qobject_cast<QLineEdit*>(watched);
            if (type == QEvent::ContextMenu) {
                // A label has no edit menu, so it opens the one of the box it belongs to.
                if (box == nullptr) box = watched == r.linkLabel ? r.linkBox : r.pictureBox;
                showRowMenu(box, static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
            const auto* key = static_cast<QKeyEvent*>(event);
            // A false result leaves the key to the box, which then pastes in its usual way.
            if (box != nullptr && key->matches(QKeySequence::Paste))
                return pasteInto(box, QGuiApplication::clipboard()->text());
            if (box != nullptr && key->modifiers() == Qt::AltModifier) {
                const bool isPicture = box == r.pictureBox;
                switch (key->key()) {
                case Qt::Key_Up:
                case Qt::Key_Down: {
                    const int step = key->key() == Qt::Key_Up ? -1 : 1;
                    if (moveGroup(group, step)) {
                        // The texts moved but the controls did not, so the focus follows to the
                        // other row. Pressing the key again thus carries the same group further.
                        const Row moved = row(group + step);
                        (isPicture ? moved.pictureBox : moved.linkBox)->setFocus();
                    }
                    // The key is used up even at the end of the list, where nothing moves.
                    return true;
                }
                case Qt::Key_Delete: removeGroup(group); return true;
                case Qt::Key_H: emit hotspotsRequested(group); return true;
                default: break;
                }
            }
        }
    }
    if (watched == deleteButton_ && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release outside the picture does nothing, so a press can be called off by moving away,
        // as on a real button.
        if (mouse->button() == Qt::LeftButton && deleteButton_->rect().contains(mouse->position().toPoint())) {
            deleteGroup();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ImageGroupList::moveGroupControls(int top)
{
    addButton_->move(addButton_->x(), top);
    deleteButton_->move(deleteButton_->x(), top);
}

// Adds a row at the end with an empty picture address and the first group's link, or shows the cap
// message when the list is full.
void ImageGroupList::addGroup()
{
    if (added_.size() >= kMaximumAddedGroups) {
        showMessage(capMessage());
        return;
    }
    // Label names count the added rows and box names all groups: the second group has n = 1, with
    // labels ending in _1 and boxes ending in 2.
    const int n = added_.size() + 1;
    const int shift = kRowPitch * n;
    Row row{};

    row.pictureLabel = copyLabel(first_.pictureLabel);
    row.pictureLabel->setObjectName(QStringLiteral("标签1_%1").arg(n));
    row.pictureLabel->move(row.pictureLabel->x(), first_.pictureLabel->y() + shift);
    // A child made after its parent is on screen stays hidden until it is shown.
    row.pictureLabel->show();

    row.linkLabel = copyLabel(first_.linkLabel);
    row.linkLabel->setObjectName(QStringLiteral("标签2_%1").arg(n));
    row.linkLabel->move(row.linkLabel->x(), first_.linkLabel->y() + shift);
    row.linkLabel->show();

    // The tag is set before the box gets its (empty) text, so a copy never starts the size
    // detection.
    row.pictureBox = copyLineEdit(first_.pictureBox);
    row.pictureBox->setObjectName(QStringLiteral("编辑框_图片%1").arg(n + 1));
    row.pictureBox->setProperty(kTag, kCopyTag);
    row.pictureBox->setText(QString());
    watchBox(row.pictureBox);
    row.pictureBox->move(row.pictureBox->x(), first_.pictureBox->y() + shift);
    row.pictureBox->show();

    row.linkBox = copyLineEdit(first_.linkBox);
    row.linkBox->setObjectName(QStringLiteral("编辑框_链接%1").arg(n + 1));
    // Set before watchBox, so the copied link is not reported as an edit.
    row.linkBox->setText(first_.linkBox->text());
    row.linkBox->setCursorPosition(0);
    watchBox(row.linkBox);
    watchLabel(row.pictureLabel);
    watchLabel(row.linkLabel);
    row.linkBox->move(row.linkBox->x(), first_.linkBox->y() + shift);
    row.linkBox->show();

    // Appended only when complete, so row() and groupOf never meet a row with missing controls.
    added_.append(row);
    moveGroupControls(row.pictureLabel->y() + 30);

    if (addButton_->y() + addButton_->height() > viewport_->height()) {
        panel_->resize(panel_->width(), panel_->height() + kRowPitch);
        scrollBar_->setMaximum(panel_->height() - viewport_->height());
    }
    emit groupCountChanged();
}

// The delete picture takes away the last group, whichever box has the focus; removeGroup is the
// way to remove a chosen one.
void ImageGroupList::deleteGroup()
{
    if (added_.isEmpty()) {
        tellLastGroupStays();
        return;
    }
    removeLastGroup();
}

// Needs at least one added group, since takeLast must not be called on an empty list. deleteGroup
// and removeGroup check this, and setGroupCount never asks for fewer than one group.
void ImageGroupList::removeLastGroup()
{
    // Out of the list before its controls are deleted, so no lookup can return a dead pointer.
    const Row row = added_.takeLast();
    delete row.pictureLabel;
    delete row.linkLabel;
    delete row.pictureBox;
    delete row.linkBox;
    const QLabel* last = added_.isEmpty() ? first_.pictureLabel : added_.last().pictureLabel;
    moveGroupControls(last->y() + 30);
    emit groupCountChanged();
}

// Adds or removes at the end only, so the groups that remain keep their texts. Each row added or
// removed emits groupCountChanged by itself.
void ImageGroupList::setGroupCount(int count)
{
    count = std::clamp(count, 1, kMaximumGroups);
    while (groupCount() > count)
        removeLastGroup();
    while (groupCount() < count)
        addGroup();
}

// setText emits textChanged but not textEdited, so these texts are reported but never spread over
// other rows. The cursor goes to the front so that a long address shows its beginning.
void ImageGroupList::setAddresses(int index, const QString& picture, const QString& link)
{
    const Row r = row(index);
    r.pictureBox->setText(picture);
    r.pictureBox->setCursorPosition(0);
    r.linkBox->setText(link);
    r.linkBox->setCursorPosition(0);
}

// Swaps the group with the one `step` rows away, and returns false without any signal if either
// lies outside the list.
bool ImageGroupList::moveGroup(int index, int step)
{
    const int other = index + step;
    if (index < 0 || index >= groupCount() || other < 0 || other >= groupCount() || step == 0) return false;
    const Step grouped(*this);
    // The first picture box may get another address here, but one that was merely moved; the flag
    // holds back firstPictureChanged while it is set.
    const QScopedValueRollback<bool> rearranging(rearranging_, true);
    // Entry i is the old index of the group that row i will hold. With three groups, moving the
    // first one down gives 1, 0, 2.
    QVector<int> origins(groupCount());
    std::iota(origins.begin(), origins.end(), 0);
    std::swap(origins[index], origins[other]);
    emit groupsRearranging(origins);
    const Row a = row(index);
    const Row b = row(other);
    // Kept as copies because the next call overwrites this row, and the other row needs the old
    // texts.
    const QString picture = a.pictureBox->text();
    const QString link = a.linkBox->text();
    setAddresses(index, b.pictureBox->text(), b.linkBox->text());
    setAddresses(other, picture, link);
    return true;
}

// Goes by neighbouring swaps, so the groups in between keep their order: moving the first of A B C
// D to index 2 gives B A C D, then B C A D. Each swap opens a step inside this one, so the whole
// move is one step.
bool ImageGroupList::moveGroupTo(int from, int to)
{
    if (from < 0 || from >= groupCount() || to < 0 || to >= groupCount() || from == to) return false;
    const Step grouped(*this);
    const int step = to > from ? 1 : -1;
    for (int index = from; index != to; index += step)
        moveGroup(index, step);
    return true;
}

// Closes the gap by copying the texts below it up one row and then dropping the last row, so the
// controls of the chosen row live on with the next group's texts. The only group left cannot be
// removed.
void ImageGroupList::removeGroup(int index)
{
    if (index < 0 || index >= groupCount()) return;
    if (groupCount() == 1) {
        tellLastGroupStays();
        return;
    }
    const Step grouped(*this);
    const QScopedValueRollback<bool> rearranging(rearranging_, true);
    QVector<int> origins(groupCount());
    std::iota(origins.begin(), origins.end(), 0);
    // Rows from the removed one on take the group below, and the last takes none, marked -1.
    // Removing index 1 of four gives 0, 2, 3, -1.
    std::transform(origins.begin() + index, origins.end(), origins.begin() + index,
                   [last = groupCount() - 1](int i) { return i < last ? i + 1 : -1; });
    emit groupsRearranging(origins);
    // From the top down, so each row is read before it is overwritten.
    for (int i = index; i + 1 < groupCount(); ++i) {
        const Row below = row(i + 1);
        setAddresses(i, below.pictureBox->text(), below.linkBox->text());
    }
    removeLastGroup();
}

QStringList ImageGroupList::addressesIn(const QString& text)
{
    // Any blank, also the full-width one and the no-break space some pages copy.
    static const QRegularExpression separators(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Runs of blanks count as one and blanks at the ends give no entries, so text of nothing but
    // blanks gives an empty list.
    return text.split(separators, Qt::SkipEmptyParts);
}

// Writes the addresses into one column from row `index` down, replacing what is there and adding
// rows as needed; the other column of existing rows is untouched.
void ImageGroupList::fillAddresses(int index, bool pictures, const QStringList& addresses)
{
    if (index < 0 || index >= groupCount() || addresses.isEmpty()) return;
    const Step grouped(*this);
    const int wanted = index + static_cast<int>(addresses.size());
    // The larger of the two, so a short list never removes groups.
    setGroupCount(std::max(groupCount(), wanted));
    // Five addresses from index 2 want 7 groups. If the list can only grow to 6, then 6 - 2 = 4
    // are filled and the last address is left out.
    const int filled = std::min(wanted, groupCount()) - index;
    for (int i = 0; i < filled; ++i) {
        QLineEdit* box = pictures ? row(index + i).pictureBox : row(index + i).linkBox;
        box->setText(addresses.at(i));
        box->setCursorPosition(0);
    }
    // Told only after the rows are filled, so the addresses that fit are in place behind the
    // message.
    if (wanted > groupCount()) showMessage(capMessage());
}

// Returns true when the paste is done and false when the box should do it. A list replaces the
// box's whole text; a single address goes in at the cursor.
bool ImageGroupList::pasteInto(QLineEdit* box, const QString& text)
{
    const QStringList addresses = addressesIn(text);
    // One address that differs from the clipboard text had blanks around it. An exact match needs
    // no help and falls through to the box.
    if (addresses.size() == 1 && addresses.front() != text) {
        box->insert(addresses.front());  // without the line break a copied cell brings
        return true;
    }
    if (addresses.size() < 2) return false;  // the box pastes it itself
    const int index = groupOf(box);
    fillAddresses(index, box == row(index).pictureBox, addresses);
    return true;
}

// Extends the box's own edit menu with the group's entries. They act on the index found now, when
// the menu opens.
void ImageGroupList::showRowMenu(QLineEdit* box, const QPoint& globalPosition)
{
    const int index = groupOf(box);
    QMenu* menu = box->createStandardContextMenu();
    // popup returns at once, so the menu cannot be a local object and deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* up = menu->addAction(QStringLiteral("上移本组"), this, [this, index] { moveGroup(index, -1); });
    // Shows the key beside the entry; eventFilter handles the same key while the focus is in a
    // box.
    up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    up->setEnabled(index > 0);
    QAction* down = menu->addAction(QStringLiteral("下移本组"), this, [this, index] { moveGroup(index, 1); });
    down->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    down->setEnabled(index + 1 < groupCount());
    QAction* remove = menu->addAction(QStringLiteral("删除本组"), this, [this, index] { removeGroup(index); });
    remove->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Delete));
    remove->setEnabled(groupCount() > 1);
    QAction* hotspots =
        menu->addAction(QStringLiteral("编辑热区"), this, [this, index] { emit hotspotsRequested(index); });
    hotspots->setShortcut(QKeySequence(Qt::ALT | Qt::Key_H));
    menu->setObjectName(QStringLiteral("groupRowMenu"));
    // Emitted when the entries are complete but not yet on screen, so a listener can still change
    // them.
    emit rowMenuAboutToShow(menu);
    menu->popup(globalPosition);
}

// Empties all the boxes but keeps the number of groups. rearranging_ is not set, so clearing a
// filled first picture box does emit firstPictureChanged.
void ImageGroupList::clearAddresses()
{
    const Step grouped(*this);
    first_.pictureBox->setText(QString());
    first_.linkBox->setText(QString());
    for (const Row& row : added_) {
        row.linkBox->setText(QString());
        row.pictureBox->setText(QString());
    }
}

void ImageGroupList::spreadEditedList(QLineEdit* box)
{
    // A list pasted through the box's menu or dropped on it: the box would keep the line
    // breaks and tabs, which no address holds.
    const QString text = box->text();
    // Spaces alone do not count, so typing one never splits a text.
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\t')))
        return;
    const int index = groupOf(box);
    if (index < 0) return;
    // Uses the whole text of the box, not just the pasted part: pasting "a" and "b" as two lines
    // after "x" gives "xa" here and "b" in the next group.
    const QStringList addresses = addressesIn(text);
    const Step grouped(*this);
    // With a single address the box keeps just that, and with none it is emptied. setText does not
    // emit textEdited, so this function is not entered again.
    if (addresses.size() > 1)
        fillAddresses(index, box == row(index).pictureBox, addresses);
    else
        box->setText(addresses.value(0));
}

// addressChanged goes out for each change of a watched box, also while groups are moved.
// firstPictureChanged is only for a new address in the first picture box, not for one that came
// from another row.
void ImageGroupList::onAddressTextChanged(QLineEdit* box)
{
    emit addressChanged(box);
    if (box->property(kTag).toString() == kFirstTag && !rearranging_) emit firstPictureChanged(box->text());
}

}  // namespace zova

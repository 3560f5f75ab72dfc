#include "editor/image_group_list.h"

#include "editor/built_in_picture.h"
#include "editor/message_box.h"
#include "generator/carousel_settings.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

// The pictures of the add and delete controls live in this library's resources, which a
// static library must register itself.
static void registerEditorResources() { Q_INIT_RESOURCE(editor); }

namespace zova {

namespace {

const char* const kTag = "tag";
const QString kFirstTag = QStringLiteral("0");
const QString kCopyTag = QStringLiteral("33");

// A new control with the look and input rules of `source`, in the same container.
QLabel* copyLabel(const QLabel* source)
{
    auto* label = new QLabel(source->text(), source->parentWidget());
    label->setFont(source->font());
    label->setPalette(source->palette());
    label->setAlignment(source->alignment());
    label->setStyleSheet(source->styleSheet());
    label->setGeometry(source->geometry());
    return label;
}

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

}  // namespace

ImageGroupList::ImageGroupList(QWidget* window) : QObject(window)
{
    registerEditorResources();
    viewport_ = new QFrame(window);
    viewport_->setObjectName(QStringLiteral("外形框1"));
    viewport_->setFrameShape(QFrame::NoFrame);
    viewport_->setGeometry(0, 36, 638, 240);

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
    scrollBar_->setRange(0, panel_->height() - viewport_->height());
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) { panel_->move(0, -value); });

    first_.pictureLabel = new QLabel(QStringLiteral("图片地址："), panel_);
    first_.pictureLabel->setObjectName(QStringLiteral("标签1"));
    first_.pictureLabel->setGeometry(7, 10, 57, 16);

    first_.pictureBox = new QLineEdit(QString::fromLatin1(kDefaultPictureAddress), panel_);
    first_.pictureBox->setObjectName(QStringLiteral("编辑框_图片1"));
    first_.pictureBox->setGeometry(64, 8, 248, 22);
    first_.pictureBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    first_.pictureBox->setProperty(kTag, kFirstTag);
    QPalette blue = first_.pictureBox->palette();
    blue.setColor(QPalette::Text, Qt::blue);
    first_.pictureBox->setPalette(blue);
    first_.pictureBox->setCursorPosition(0);
    connect(first_.pictureBox, &QLineEdit::textChanged, this, &ImageGroupList::onPictureTextChanged);

    first_.linkLabel = new QLabel(QStringLiteral("链接地址："), panel_);
    first_.linkLabel->setObjectName(QStringLiteral("标签2"));
    first_.linkLabel->setGeometry(323, 11, 56, 16);

    first_.linkBox = new QLineEdit(panel_);
    first_.linkBox->setObjectName(QStringLiteral("编辑框_链接1"));
    first_.linkBox->setGeometry(379, 8, 245, 22);
    first_.linkBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QLineEdit* box : {first_.pictureBox, first_.linkBox})
        connect(box, &QLineEdit::textChanged, this, &ImageGroupList::groupsChanged);

    addButton_ = new QPushButton(panel_);
    addButton_->setObjectName(QStringLiteral("图形按钮_加一组"));
    addButton_->setGeometry(243, 42, 66, 20);
    addButton_->setIcon(QIcon(QPixmap::fromImage(builtInPicture(QStringLiteral(":/pictures/add_group.png")))));
    addButton_->setIconSize(QSize(66, 20));
    addButton_->setFlat(true);
    addButton_->setCursor(Qt::PointingHandCursor);
    addButton_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    addButton_->setToolTip(QStringLiteral("增加一组"));
    connect(addButton_, &QPushButton::clicked, this, &ImageGroupList::addGroup);

    deleteButton_ = new QLabel(panel_);
    deleteButton_->setObjectName(QStringLiteral("图片框_删一组"));
    deleteButton_->setGeometry(322, 42, 66, 20);
    deleteButton_->setPixmap(QPixmap::fromImage(builtInPicture(QStringLiteral(":/pictures/delete_group.png"))));
    deleteButton_->setCursor(Qt::PointingHandCursor);
    deleteButton_->setToolTip(QStringLiteral("删除一组"));
    deleteButton_->installEventFilter(this);

    added_.reserve(kMaximumAddedGroups);
}

bool ImageGroupList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == deleteButton_ && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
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

void ImageGroupList::addGroup()
{
    if (added_.size() >= kMaximumAddedGroups) {
        showMessage(QStringLiteral("最多只能添加200组！"));
        return;
    }
    const int n = added_.size() + 1;
    const int shift = kRowPitch * n;
    Row row{};

    row.pictureLabel = copyLabel(first_.pictureLabel);
    row.pictureLabel->setObjectName(QStringLiteral("标签1_%1").arg(n));
    row.pictureLabel->move(row.pictureLabel->x(), first_.pictureLabel->y() + shift);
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
    connect(row.pictureBox, &QLineEdit::textChanged, this, &ImageGroupList::onPictureTextChanged);
    row.pictureBox->setText(QString());
    row.pictureBox->move(row.pictureBox->x(), first_.pictureBox->y() + shift);
    row.pictureBox->show();

    row.linkBox = copyLineEdit(first_.linkBox);
    row.linkBox->setObjectName(QStringLiteral("编辑框_链接%1").arg(n + 1));
    row.linkBox->setText(first_.linkBox->text());
    row.linkBox->setCursorPosition(0);
    row.linkBox->move(row.linkBox->x(), first_.linkBox->y() + shift);
    row.linkBox->show();

    added_.append(row);
    moveGroupControls(row.pictureLabel->y() + 30);
    for (QLineEdit* box : {row.pictureBox, row.linkBox})
        connect(box, &QLineEdit::textChanged, this, &ImageGroupList::groupsChanged);
    emit groupsChanged();

    if (addButton_->y() + addButton_->height() > viewport_->height()) {
        panel_->resize(panel_->width(), panel_->height() + kRowPitch);
        scrollBar_->setMaximum(panel_->height() - viewport_->height());
    }
}

void ImageGroupList::deleteGroup()
{
    if (added_.isEmpty()) {
        showMessage(QStringLiteral("亲，不能再删了呢！"));
        return;
    }
    const Row row = added_.takeLast();
    delete row.pictureLabel;
    delete row.linkLabel;
    delete row.pictureBox;
    delete row.linkBox;
    const QLabel* last = added_.isEmpty() ? first_.pictureLabel : added_.last().pictureLabel;
    moveGroupControls(last->y() + 30);
    emit groupsChanged();
}

void ImageGroupList::clearAddresses()
{
    first_.pictureBox->setText(QString());
    first_.linkBox->setText(QString());
    for (const Row& row : added_) {
        row.linkBox->setText(QString());
        row.pictureBox->setText(QString());
    }
}

void ImageGroupList::onPictureTextChanged(const QString& text)
{
    const QObject* box = sender();
    if (box == nullptr || box->property(kTag).toString() != kFirstTag)
        return;
    emit firstPictureChanged(text);
}

}  // namespace zova

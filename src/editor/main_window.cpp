/*
 * Builds the designer's window in code and keeps its controls and the carousel document in step,
 * in both directions. The constructor makes the controls with the default settings, bindDocument
 * connects them, and the edit history is attached last. What the designer does reaches the
 * document through the controls' change signals; what changes in the document comes back through
 * its own signals to the showDocument functions. Those functions hold applyingDocument_ set while
 * they write, and the handlers of the first direction then do nothing, which stops a change from
 * circling. Changes that belong together go through asOneStep, so that one undo covers them.
 */
#include "editor/main_window.h"

#include "editor/built_in_picture.h"
#include "editor/colour_picker.h"
#include "editor/colour_text.h"
#include "editor/edit_history.h"
#include "editor/hotspot_dialog.h"
#include "editor/image_group_list.h"
#include "editor/picture_checker.h"
#include "editor/picture_fetcher.h"
#include "editor/picture_size_detector.h"
#include "editor/settings_file_commands.h"
#include "editor/ui_fonts.h"
#include "generator/carousel_rules.h"
#include "text/qt_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace zova {

namespace {

// The parent given to these four helpers owns the widget, so the returned pointer is for use and
// not for deleting. The geometry is relative to that parent.
QLabel* label(QWidget* parent, const char* name, const char* text, QRect geometry)
{
    auto* widget = new QLabel(QString::fromUtf8(text), parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(geometry);
    return widget;
}

enum class Align { Centre, Left };

QLineEdit* makeEditBox(QWidget* parent, const char* name, const QString& text, QRect geometry, Align align)
{
    auto* widget = new QLineEdit(text, parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(geometry);
    widget->setAlignment((align == Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    // A line edit made with text has its cursor at the end and would scroll a long address to its
    // tail. Position 0 shows the beginning.
    widget->setCursorPosition(0);
    return widget;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* text, bool checked, QRect geometry)
{
    auto* widget = new QCheckBox(QString::fromUtf8(text), parent);
    widget->setObjectName(QString::fromUtf8(name));
    // The helpers run before bindDocument connects the toggled signals, so this starting state is
    // not taken for something the designer did.
    widget->setChecked(checked);
    widget->setGeometry(geometry);
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, QRect geometry)
{
    auto* widget = new QPushButton(QString::fromUtf8(text), parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(geometry);
    return widget;
}

}  // namespace

// The order of the body matters. The groups and the fetcher exist before the checker that takes
// references to them, the controls_ pointers are assigned before textBoxes() is first walked, and
// the document is bound after the defaults are in the boxes.
MainWindow::MainWindow(QWidget* parent) : QWidget(parent), document_(new CarouselDocument(this))
{
    setWindowTitle(QStringLiteral("轮播工坊zovazedador"));
    // The list holds no maximise button, in keeping with the fixed size set below. The last hint
    // affects Windows only, where it gives the window a thin frame that cannot be dragged to
    // resize.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    setAutoFillBackground(true);
    // Child widgets inherit this white Window brush. The tab control further down has to be given
    // the style's own brush back for that reason.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    registerUiFonts();
    readStylePicturesAhead();
    const QFont font = uiFont();
    setFont(font);

    // Every box starts with the settings' defaults.
    const CarouselSettings defaults;
    // Takes a pointer to a member, so each box names its settings field and gets that field's
    // default as text. It refers to the local `defaults` and is therefore for use inside this
    // constructor only.
    auto initial = [&defaults](Text CarouselSettings::*field) { return toQString(defaults.*field); };
    // The star lets the box be empty, so a number can be deleted before another is typed; signs,
    // points and blanks are refused. One validator serves all the digit boxes, and the window owns
    // it because setValidator does not take ownership.
    auto* integersOnly = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);

    // Module size.
    label(this, "标签165555", "模块宽度：", {1, 8, 64, 24});
    controls_.moduleWidth =
        makeEditBox(this, "编辑框_海报宽度", initial(&CarouselSettings::moduleWidth), {56, 10, 55, 20}, Align::Centre);
    label(this, "标签2rr", "px", {114, 8, 19, 24});
    label(this, "标签4", "模块高度：", {153, 8, 64, 24});
    controls_.moduleHeight =
        makeEditBox(this, "编辑框_高度", initial(&CarouselSettings::moduleHeight), {208, 10, 55, 20}, Align::Centre);
    label(this, "标签3eee", "px", {266, 8, 19, 24});

    // Settings files, in the free space right of the module size.
    controls_.openSettings = button(this, "按钮_打开设置", "打开设置", {482, 7, 80, 24});
    controls_.openSettings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    controls_.openSettings->setToolTip(QStringLiteral("打开设置文件 (Ctrl+O)"));
    controls_.saveSettings = button(this, "按钮_保存设置", "保存设置", {568, 7, 80, 24});
    controls_.saveSettings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    controls_.saveSettings->setToolTip(QStringLiteral("把当前设置保存到文件 (Ctrl+S)"));
    controls_.recentCarousels = button(this, "按钮_最近生成", "最近生成", {396, 7, 80, 24});
    controls_.recentCarousels->setToolTip(QStringLiteral("打开最近生成过的轮播"));

    // Image groups.
    groups_ = new ImageGroupList(this);
    // One fetcher for all the window's pictures: the first picture is downloaded once, for
    // the size detection and its mark alike.
    fetcher_ = new PictureFetcher(this);
    detector_ = new PictureSizeDetector(*fetcher_, this);
    checker_ = new PictureChecker(*document_, *groups_, *fetcher_, this);
    // While showingSettings_ is set, an address that arrives starts no detection, as its result
    // would replace the module size in the two boxes above.
    connect(groups_, &ImageGroupList::firstPictureChanged, this, [this](const QString& address) {
        if (!showingSettings_) detector_->detect(address);
    });
    connect(detector_, &PictureSizeDetector::sizeDetected, this, [this](int width, int height) {
        // Undone together with the address it came from.
        history_->followFirstPicture([&] {
            // setText emits textChanged, so the detected size reaches the document by the same
            // path as a typed one.
            controls_.moduleWidth->setText(QString::number(width));
            controls_.moduleHeight->setText(QString::number(height));
        });
    });

    // Arrows.
    auto* arrows = new QGroupBox(this);
    arrows->setObjectName(QStringLiteral("分组框1"));
    arrows->setGeometry(1, 278, 655, 37);
    label(arrows, "标签16", "左箭头:", {12, 13, 40, 16});
    controls_.leftArrowImage = makeEditBox(arrows, "编辑框_左箭头", initial(&CarouselSettings::leftArrowImage),
                                           {54, 11, 201, 21}, Align::Left);
    label(arrows, "标签15", "右箭头:", {287, 13, 40, 16});
    controls_.rightArrowImage = makeEditBox(arrows, "编辑框_右箭头", initial(&CarouselSettings::rightArrowImage),
                                            {329, 11, 198, 21}, Align::Left);
    label(arrows, "标签14", "箭头距离:", {544, 13, 57, 16});
    controls_.arrowDistance = makeEditBox(arrows, "编辑框_箭头距离", initial(&CarouselSettings::arrowDistance),
                                          {601, 11, 41, 21}, Align::Centre);

    // Navigation style: two pages; their controls are placed relative to the tab control
    // once it has laid out its pages (placeTabPageControls).
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("高级选择夹1"));
    tabs_->setGeometry(-1, 326, 260, 86);
    tabs_->tabBar()->setFont(font);
    // Narrow tabs, so that both end left of the check box on the tab strip. The style sheet
    // is the tab strip's alone: the pages and their controls keep the plain style, and the
    // background the style gives them rather than the window's white, as their design has.
    tabs_->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 7px; }"));
    // A palette keeps a separate brush for each colour group. Restoring only the active one would
    // turn the pages white as soon as the window lost the focus or was disabled.
    QPalette plain = tabs_->palette();
    const QPalette styles = QApplication::palette(tabs_);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        plain.setBrush(group, QPalette::Window, styles.brush(group, QPalette::Window));
    tabs_->setPalette(plain);
    // The two pages are made without a parent; addTab hands them to the tab control, which then
    // owns them.
    auto* cards = new QWidget;
    cards->setObjectName(QStringLiteral("控制卡样式"));
    auto* thumbs = new QWidget;
    thumbs->setObjectName(QStringLiteral("缩略图样式"));
    // The order of these two calls fixes the page numbers: 0 is the control cards, 1 the
    // thumbnails. The line that picks the starting page and both tab handlers in bindDocument
    // depend on it.
    tabs_->addTab(cards, QStringLiteral("控制卡样式"));
    tabs_->addTab(thumbs, QStringLiteral("缩略图样式"));
    tabs_->setCurrentIndex(defaults.navigationStyle == NavigationStyle::Thumbnail ? 1 : 0);

    // Under the tab control's style sheet the pages pass no font on: each control takes the
    // window's own.
    auto onPage = [this, &font](QWidget* control, QRect design) {
        control->setFont(font);
        // Provisional: `design` is measured from the tab control's corner, but setGeometry counts
        // from the page's. The rectangle is recorded next so that placeTabPageControls can correct
        // it when the page's offset is known.
        control->setGeometry(design);
        pagePlacements_.append({control, design});
    };
    // The box must already hold its text, since the picker reads its first colour from there.
    auto pickerFor = [this, &onPage](QWidget* page, const char* name, QRect design, QLineEdit* box) {
        fitColourTextBox(*box);
        // The swatch starts with the colour the box starts with.
        auto* picker = new ColourPicker(QColor(box->text()), page);
        picker->setObjectName(QString::fromUtf8(name));
        pickers_.append(picker);
        onPage(picker, design);
        // This handler outlives the constructor, so it copies the pointers; the lambda around it
        // may hold onPage by reference because it is called only here. With `box` as the context,
        // the connection ends when the box is destroyed. The new text goes on to the document
        // through the box's textChanged.
        connect(picker, &ColourPicker::colourChanged, box, [this, picker, box] {
            asOneStep([&] { box->setText(QString::fromStdString(colourText(picker->colourValue()))); });
        });
    };

    // The empty rectangles on the tab pages are placeholders; onPage sets the real ones.
    onPage(label(cards, "标签11", "默认色:", {}), {8, 34, 39, 16});
    auto* defaultColour =
        makeEditBox(cards, "编辑框_默认色", initial(&CarouselSettings::defaultColour), {}, Align::Centre);
    onPage(defaultColour, {83, 30, 44, 24});
    pickerFor(cards, "颜色选择器1", {51, 30, 32, 24}, defaultColour);
    onPage(label(cards, "标签3", "焦点色:", {}), {137, 34, 39, 16});
    auto* focusColour = makeEditBox(cards, "编辑框_焦点色", initial(&CarouselSettings::focusColour), {}, Align::Centre);
    onPage(focusColour, {212, 30, 44, 24});
    pickerFor(cards, "颜色选择器2", {180, 30, 32, 24}, focusColour);
    onPage(label(cards, "标签12", "控制卡宽度:", {}), {8, 62, 63, 16});
    controls_.cardWidth = makeEditBox(cards, "编辑框_控制宽", initial(&CarouselSettings::cardWidth), {}, Align::Centre);
    onPage(controls_.cardWidth, {76, 58, 48, 24});
    onPage(label(cards, "标签13", "控制卡高度:", {}), {139, 62, 70, 16});
    controls_.cardHeight =
        makeEditBox(cards, "编辑框_控制高", initial(&CarouselSettings::cardHeight), {}, Align::Centre);
    onPage(controls_.cardHeight, {207, 58, 48, 24});

    onPage(label(thumbs, "标签17", "缩略图宽度:", {}), {11, 34, 63, 16});
    controls_.thumbWidth =
        makeEditBox(thumbs, "编辑框_缩略图宽", initial(&CarouselSettings::thumbWidth), {}, Align::Centre);
    onPage(controls_.thumbWidth, {79, 30, 48, 24});
    onPage(label(thumbs, "标签18", "边框色:", {}), {136, 35, 39, 16});
    auto* borderColour =
        makeEditBox(thumbs, "编辑框_边框色", initial(&CarouselSettings::borderColour), {}, Align::Centre);
    onPage(borderColour, {211, 31, 44, 24});
    pickerFor(thumbs, "颜色选择器3", {179, 31, 32, 24}, borderColour);
    onPage(label(thumbs, "标签19", "边框粗细:", {}), {13, 65, 55, 16});
    controls_.borderThickness =
        makeEditBox(thumbs, "编辑框_边框粗", initial(&CarouselSettings::borderThickness), {}, Align::Centre);
    onPage(controls_.borderThickness, {79, 61, 44, 24});

    // Sits on the tab strip, right of the two tabs, above the tab control.
    controls_.noStyle = checkBox(this, "选择框_不要样式", "不需要样式", defaults.noStyle, {159, 327, 90, 21});
    // The check box is a child of the window and not of a page, so it stays in view whichever tab
    // is chosen. Its rectangle overlaps the tab control's, and raising it keeps it on top and
    // clickable.
    controls_.noStyle->raise();

    // Other settings.
    auto* other = new QGroupBox(QStringLiteral("其他设置"), this);
    other->setObjectName(QStringLiteral("分组框2"));
    other->setGeometry(272, 322, 384, 90);
    // If the defaults had both flags set, the fade would win: horizontal is false, vertical is
    // true && !true = false, and only the fade box starts checked.
    auto* horizontal = checkBox(other, "选择框_左右轮播", "左右轮播", !defaults.verticalSliding && !defaults.fadeEffect,
                                {18, 23, 83, 21});
    auto* vertical = checkBox(other, "选择框_上下轮播", "上下轮播", defaults.verticalSliding && !defaults.fadeEffect,
                              {112, 23, 83, 21});
    auto* fade = checkBox(other, "选择框_淡入淡出", "淡入淡出", defaults.fadeEffect, {206, 23, 83, 21});
    controls_.horizontalSliding = horizontal;
    controls_.verticalSliding = vertical;
    controls_.fadeEffect = fade;
    // Exactly one of the effects is checked: clicking one checks it and unchecks the others.
    for (QCheckBox* effect : {horizontal, vertical, fade}) {
        // Uses clicked and not toggled, because setChecked does not emit clicked and the loop
        // cannot set itself off again. Clicking the box that is already checked first unchecks it;
        // the loop then checks it again, so the choice is never left empty.
        connect(effect, &QCheckBox::clicked, this, [effect, horizontal, vertical, fade] {
            for (QCheckBox* box : {horizontal, vertical, fade})
                box->setChecked(box == effect);
        });
    }
    controls_.hideArrows = checkBox(other, "选择框_不显示箭头", "不显示箭头", defaults.hideArrows, {18, 55, 83, 21});
    label(other, "标签10", "轮播间隔：", {111, 54, 59, 24});
    controls_.slideInterval = makeEditBox(other, "编辑框_间隔时间", initial(&CarouselSettings::slideInterval),
                                          {168, 55, 48, 22}, Align::Centre);
    label(other, "标签9", "秒", {219, 59, 16, 16});
    controls_.openLinksInNewWindow = checkBox(other, "选择框_新窗口打开", "链接新窗口打开",
                                              SavedSettings{}.openLinksInNewWindow, {248, 59, 109, 16});

    // Gaps to cut.
    label(this, "标签8", "消除上方：", {9, 419, 64, 24});
    auto* cutAbove =
        makeEditBox(this, "编辑框_消除上", initial(&CarouselSettings::cutAbove), {65, 422, 25, 18}, Align::Centre);
    label(this, "标签7", "px间隙", {94, 419, 36, 24});
    label(this, "标签6", "消除下方：", {8, 445, 64, 24});
    auto* cutBelow =
        makeEditBox(this, "编辑框_消除", initial(&CarouselSettings::cutBelow), {64, 448, 25, 18}, Align::Centre);
    label(this, "标签5", "px间隙", {93, 445, 36, 24});
    controls_.cutAbove = cutAbove;
    controls_.cutBelow = cutBelow;
    // The colour boxes were made with their pickers on the tab pages.
    controls_.defaultColour = defaultColour;
    controls_.focusColour = focusColour;
    controls_.borderColour = borderColour;
    // What each box takes.
    for (const TextBox& text : textBoxes()) {
        const TextRule& rule = textRule(text.field);
        // The validator restrains what is typed or pasted, but text set by code passes it. The
        // length limit cuts both.
        if (rule.digitsOnly) text.box->setValidator(integersOnly);
        text.box->setMaxLength(rule.longest);
    }

    // Commands.
    connect(button(this, "按钮_预览效果", "预览效果", {180, 425, 117, 43}), &QPushButton::clicked, this,
            &MainWindow::previewClicked);
    // Connected straight to the list. The document follows box by box through the addressChanged
    // handler in bindDocument.
    connect(button(this, "按钮_清空代码", "清空代码", {316, 425, 139, 43}), &QPushButton::clicked, groups_,
            &ImageGroupList::clearAddresses);
    connect(button(this, "按钮1", "生成并复制代码", {477, 425, 171, 43}), &QPushButton::clicked, this,
            &MainWindow::generateClicked);

    bindDocument();
    connectSettingsFileCommands(*this);
    history_ = new EditHistory(*this);

    // Adding the area's own origin matters where the usable area does not start at 0, as with a
    // task bar on the left. A window 660 wide in an area 1920 wide from x = 0 goes to (1920 - 660)
    // / 2 = 630. Without a primary screen the position is left to the system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.x() + (available.width() - width()) / 2, available.y() + (available.height() - height()) / 2);
    }
}

// To be called once, after the controls, the groups and the tabs exist: a second call would double
// the connections. When typed text is reported back by the document, showDocumentText finds the
// box already equal and leaves it alone.
void MainWindow::bindDocument()
{
    using Flag = CarouselDocument::Flag;
    CarouselDocument& document = *document_;
    // The controls hand what the designer does to the document.
    for (const TextBox& text : textBoxes()) {
        // `text` is copied into the handler because the list it comes from is gone after the loop.
        connect(text.box, &QLineEdit::textChanged, this, [this, text] {
            if (!applyingDocument_) document_->setText(text.field, text.box->text());
        });
    }
    const std::pair<QCheckBox*, Flag> flags[] = {
        {controls_.hideArrows, Flag::HideArrows},
        {controls_.noStyle, Flag::NoStyle},
        {controls_.openLinksInNewWindow, Flag::OpenLinksInNewWindow},
    };
    for (const auto& [box, flag] : flags) {
        // A name from a structured binding cannot portably be captured as it is in C++17, hence
        // the copy `flag = flag`.
        connect(box, &QCheckBox::toggled, this, [this, flag = flag](bool on) {
            if (!applyingDocument_) document_->setFlag(flag, on);
        });
    }
    // The three effects are one choice: the one checked decides both flags.
    auto effect = [this](bool vertical, bool fade) {
        if (applyingDocument_) return;
        // Both values come in as arguments, fixed before the first setFlag. That call can already
        // bring showDocumentFlags to change the boxes, so reading them between the two calls could
        // pick up a half-made choice.
        document_->setFlag(Flag::FadeEffect, fade);
        document_->setFlag(Flag::VerticalSliding, vertical);
    };
    // Unchecking this box needs no report: the box that becomes checked instead sends both flags.
    connect(controls_.horizontalSliding, &QCheckBox::toggled, this, [effect](bool on) {
        if (on) effect(false, false);
    });
    // Checking the vertical box clears the fade flag. Unchecking it passes on the state of the
    // fade box, so going from vertical to fade ends with vertical false and fade true, whichever
    // box reports first.
    connect(controls_.verticalSliding, &QCheckBox::toggled, this,
            [this, effect](bool on) { effect(on, on ? false : controls_.fadeEffect->isChecked()); });
    connect(controls_.fadeEffect, &QCheckBox::toggled, this,
            [this, effect](bool on) { effect(on ? false : controls_.verticalSliding->isChecked(), on); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (!applyingDocument_)
            document_->setNavigationStyle(index == 1 ? NavigationStyle::Thumbnail : NavigationStyle::ControlCard);
    });
    connect(groups_, &ImageGroupList::addressChanged, this, [this](QLineEdit* box) {
        // groupOf gives -1 for a box that belongs to no row; nothing is written then.
        const int index = groups_->groupOf(box);
        if (applyingDocument_ || index < 0) return;
        const bool picture = box == groups_->row(index).pictureBox;
        document_->setAddress(index, picture ? CarouselDocument::Address::Picture : CarouselDocument::Address::Link,
                              box->text());
    });
    // Adding or removing a row arrives here after the fact, so the document's groups are rebuilt
    // from the rows as they now stand.
    connect(groups_, &ImageGroupList::groupCountChanged, this, [this] {
        if (!applyingDocument_) takeGroupsIntoDocument();
    });
    connect(groups_, &ImageGroupList::hotspotsRequested, this, &MainWindow::editHotspots);
    // The hotspots, which no row shows, go with their group when the rows are rearranged.
    connect(groups_, &ImageGroupList::groupsRearranging, this, [this](const QVector<int>& origins) {
        if (!applyingDocument_) document_->rearrangeHotspots(origins);
    });

    // The controls show every change of the document.
    connect(&document, &CarouselDocument::textChanged, this, &MainWindow::showDocumentText);
    connect(&document, &CarouselDocument::addressChanged, this, &MainWindow::showDocumentAddress);
    connect(&document, &CarouselDocument::groupCountChanged, this, &MainWindow::showDocumentGroups);
    connect(&document, &CarouselDocument::flagChanged, this, &MainWindow::showDocumentFlags);
    connect(&document, &CarouselDocument::navigationStyleChanged, this, [this] {
        // setCurrentIndex emits currentChanged, whose handler would otherwise write the style
        // back.
        const QScopedValueRollback<bool> applying(applyingDocument_, true);
        tabs_->setCurrentIndex(document_->navigationStyle() == NavigationStyle::Thumbnail ? 1 : 0);
    });
}

// Returns at once, since open() does not wait as exec() would. The dialog therefore lives on the
// heap and deletes itself on closing, and its result is collected in the accepted handler. An
// index with no group in the document opens nothing.
void MainWindow::editHotspots(int index)
{
    if (index < 0 || index >= document_->groupCount()) return;
    auto* dialog = new HotspotDialog(*document_, index, *checker_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // The group is asked of the dialog on acceptance and not taken from `index`, so the
        // hotspots go to the group the dialog names at that moment.
        const int group = dialog->groupIndex();
        asOneStep([&] { document_->setHotspots(group, dialog->hotspots()); });
    });
    dialog->open();
}

// Rebuilds the document's groups from the rows, matching hotspots by position. This holds for a
// removal in the middle because groupsRearranging is announced beforehand and has already moved
// the hotspots along.
void MainWindow::takeGroupsIntoDocument()
{
    // As one change: a group added starts with what its row shows (the first group's link)
    // and no hotspots; the groups that stay keep theirs.
    CarouselDocument::Content content = document_->content();
    // Takes the old groups out and leaves an empty list to fill; the rest of the content is handed
    // back to setContent as it was.
    const QVector<CarouselDocument::Group> was = std::exchange(content.groups, {});
    for (int index = 0; index < groups_->groupCount(); ++index) {
        const ImageGroupList::Row row = groups_->row(index);
        // With two old groups and three rows, rows 0 and 1 keep was[0] and was[1], while row 2 is
        // past the end and gets an empty list. When there are fewer rows, the surplus old groups
        // are dropped.
        content.groups.append({row.pictureBox->text(), row.linkBox->text(),
                               index < was.size() ? was[index].hotspots : QVector<CarouselDocument::Hotspot>{}});
    }
    document_->setContent(content);
}

void MainWindow::showDocumentText(Text CarouselSettings::*field)
{
    // The rollback restores the value it found and not simply false, so a call nested inside
    // another guarded one does not lift the outer guard.
    const QScopedValueRollback<bool> applying(applyingDocument_, true);
    for (const TextBox& text : textBoxes()) {
        // Only a box that differs changes: typing keeps its cursor.
        if (text.field == field && text.box->text() != document_->text(field))
            text.box->setText(document_->text(field));
    }
}

void MainWindow::showDocumentAddress(int index, CarouselDocument::Address address)
{
    // Nothing is lost by returning: once the rows are there, showDocumentGroups fills both boxes
    // of each row from the document.
    if (index >= groups_->groupCount()) return;  // the rows come with the group count
    const QScopedValueRollback<bool> applying(applyingDocument_, true);
    const ImageGroupList::Row row = groups_->row(index);
    const bool picture = address == CarouselDocument::Address::Picture;
    QLineEdit* box = picture ? row.pictureBox : row.linkBox;
    const CarouselDocument::Group& group = document_->group(index);
    const QString& text = picture ? group.picture : group.link;
    if (box->text() != text) box->setText(text);
}

void MainWindow::showDocumentGroups()
{
    {
        // Adding or removing rows emits groupCountChanged. Unguarded, that would run
        // takeGroupsIntoDocument while the rows still show their old texts, and those would
        // overwrite the document's addresses.
        const QScopedValueRollback<bool> applying(applyingDocument_, true);
        groups_->setGroupCount(document_->groupCount());
    }
    // Runs outside the guarded block because showDocumentAddress sets the guard itself. All rows
    // are gone through, as the ones that stayed may show outdated addresses too.
    for (int index = 0; index < groups_->groupCount(); ++index) {
        showDocumentAddress(index, CarouselDocument::Address::Picture);
        showDocumentAddress(index, CarouselDocument::Address::Link);
    }
}

void MainWindow::showDocumentFlags()
{
    using Flag = CarouselDocument::Flag;
    // The three effect boxes are set one after another, so for a moment none or two of them can be
    // checked. The guard keeps the toggled handlers from sending such a state to the document.
    const QScopedValueRollback<bool> applying(applyingDocument_, true);
    const CarouselDocument& d = *document_;
    // The effects are one choice of three: the fade wins over the direction.
    const bool fade = d.flag(Flag::FadeEffect);
    const bool vertical = d.flag(Flag::VerticalSliding) && !fade;
    controls_.fadeEffect->setChecked(fade);
    controls_.verticalSliding->setChecked(vertical);
    controls_.horizontalSliding->setChecked(!vertical && !fade);
    controls_.hideArrows->setChecked(d.flag(Flag::HideArrows));
    controls_.noStyle->setChecked(d.flag(Flag::NoStyle));
    controls_.openLinksInNewWindow->setChecked(d.flag(Flag::OpenLinksInNewWindow));
}

// `change` runs before this returns, so callers may capture their locals by reference. While there
// is no history yet, as during construction, the change is simply made without a step.
void MainWindow::asOneStep(const std::function<void()>& change)
{
    if (history_ != nullptr) history_->beginStep();
    change();
    if (history_ != nullptr) history_->endStep();
}

// Finds where each control's page begins inside the tab control and subtracts that from the design
// position. If a page began at (2, 24), a control designed at (8, 34) would go to (6, 10) on it.
// Each run starts from the recorded design, so repeating it does not add up.
void MainWindow::placeTabPageControls()
{
    for (const PagePlacement& placement : pagePlacements_) {
        const QPoint pageOrigin = placement.control->parentWidget()->mapTo(tabs_, QPoint(0, 0));
        placement.control->setGeometry(placement.design.translated(-pageOrigin));
    }
}

// The controls are placed on every showing, after the base class. Centring and the call to
// `created` happen the first time only; otherwise hiding and showing the window would undo the
// designer's own placing of it.
void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeTabPageControls();
    if (!shownOnce_) {
        shownOnce_ = true;
        // Qt centres the client area. Where the system tells the frame before the window
        // is on screen (Windows), the whole window is centred, its frame included.
        const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
        // Null margins mean the frame is not known yet, and the position from the constructor
        // stays.
        if (!frame.isNull()) {
            // A title bar puts the middle of the whole window above the middle of its client area.
            // With 30 pixels on top and none below, centring the outer rectangle moves the window
            // down by 15. move() takes the frame's corner, hence outer.topLeft().
            QRect outer = frameGeometry();
            outer.moveCenter(screen()->availableGeometry().center());
            move(outer.topLeft());
        }
        // A zero timer lets this event finish first; `created` then runs from the event loop, with
        // the window already shown.
        QTimer::singleShot(0, this, &MainWindow::created);
    }
}

}  // namespace zova

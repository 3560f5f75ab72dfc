// The main window and its settings: reading them from the controls and showing the
// settings of a file in them.
#include "editor/colour_picker.h"
#include "editor/edit_history.h"
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/picture_size_detector.h"
#include "text/qt_text.h"

#include <QCheckBox>
#include <QList>
#include <QLineEdit>
#include <QTabWidget>
#include <QValidator>

#include <algorithm>

namespace zova {

namespace {

// The caption of each box, to name it in messages.
QString captionOf(const MainWindow::Controls& controls, const QLineEdit* box)
{
    // Built on each call because the pointers belong to one window's controls. A box missing here
    // gets an empty caption, so a box added to textBoxes() needs a line here too.
    const std::pair<const QLineEdit*, const char*> captions[] = {
        {controls.moduleWidth, "模块宽度"},      {controls.moduleHeight, "模块高度"},
        {controls.cutAbove, "消除上方"},         {controls.cutBelow, "消除下方"},
        {controls.slideInterval, "轮播间隔"},    {controls.arrowDistance, "箭头距离"},
        {controls.leftArrowImage, "左箭头"},     {controls.rightArrowImage, "右箭头"},
        {controls.defaultColour, "默认色"},      {controls.focusColour, "焦点色"},
        {controls.cardWidth, "控制卡宽度"},      {controls.cardHeight, "控制卡高度"},
        {controls.thumbWidth, "缩略图宽度"},     {controls.borderThickness, "边框粗细"},
        {controls.borderColour, "边框色"},
    };
    for (const auto& [control, caption] : captions) {
        if (control == box)
            return QString::fromUtf8(caption);
    }
    return QString();
}

// Why `box` cannot hold `text` as typed; empty when it can.
QString boxProblem(const QLineEdit* box, const QString& caption, const QString& text)
{
    // Tested beforehand because QLineEdit::setText() silently cuts text beyond maxLength(). Both
    // numbers count UTF-16 units, so a character outside the basic plane, such as an emoji, counts
    // as two.
    if (text.size() > box->maxLength())
        return QStringLiteral("“%1”最多只能填写%2个字符，设置文件中的有%3个。").arg(caption).arg(box->maxLength()).arg(text.size());
    // setText() does not consult the validator either, so a bad value from a file would otherwise
    // end up in the box.
    if (const QValidator* validator = box->validator()) {
        QString copy = text;
        int position = 0;
        // validate() may alter its arguments, hence the copy. Intermediate, which a box tolerates
        // halfway through typing, is refused too: a file's value must be complete.
        if (validator->validate(copy, position) != QValidator::Acceptable)
            return QStringLiteral("“%1”只能填写数字，设置文件中的是“%2”。").arg(caption, text);
    }
    return QString();
}

void showText(QLineEdit* box, const Text& text)
{
    box->setText(toQString(text));
    // setText() leaves the cursor at the end, which would scroll a long address so that its
    // beginning is hidden.
    box->setCursorPosition(0);
}

}  // namespace

QVector<MainWindow::TextBox> MainWindow::textBoxes() const
{
    const Controls& c = controls_;
    // The order matters beyond this list: captureState() and restoreState() match texts by
    // position, and allBoxes() takes the first two entries as the module size.
    return {
        {&CarouselSettings::moduleWidth, c.moduleWidth},         {&CarouselSettings::moduleHeight, c.moduleHeight},
        {&CarouselSettings::cutAbove, c.cutAbove},               {&CarouselSettings::cutBelow, c.cutBelow},
        {&CarouselSettings::slideInterval, c.slideInterval},     {&CarouselSettings::arrowDistance, c.arrowDistance},
        {&CarouselSettings::leftArrowImage, c.leftArrowImage},   {&CarouselSettings::rightArrowImage, c.rightArrowImage},
        {&CarouselSettings::defaultColour, c.defaultColour},     {&CarouselSettings::focusColour, c.focusColour},
        {&CarouselSettings::cardWidth, c.cardWidth},             {&CarouselSettings::cardHeight, c.cardHeight},
        {&CarouselSettings::thumbWidth, c.thumbWidth},           {&CarouselSettings::borderThickness, c.borderThickness},
        {&CarouselSettings::borderColour, c.borderColour},
    };
}

CarouselSettings MainWindow::readCarouselSettings() const
{
    CarouselSettings settings;
    for (const TextBox& text : textBoxes())
        settings.*text.field = fromQString(text.box->text());
    settings.verticalSliding = controls_.verticalSliding->isChecked();
    settings.fadeEffect = controls_.fadeEffect->isChecked();
    settings.hideArrows = controls_.hideArrows->isChecked();
    settings.noStyle = controls_.noStyle->isChecked();
    // Tab 1 is the thumbnail style and any other index the control card; showSavedSettings() maps
    // them back the same way, so reordering the tabs means changing both.
    settings.navigationStyle = tabs_->currentIndex() == 1 ? NavigationStyle::Thumbnail : NavigationStyle::ControlCard;

    // Drops whatever groups a new CarouselSettings starts with, so that only the window's rows are
    // in the result.
    settings.groups.clear();
    // The bound is inclusive because the first group is not counted as added: 0 added groups give
    // one entry, 200 give 201.
    for (int index = 0; index <= groups_->addedGroupCount(); ++index) {
        const ImageGroupList::Row row = groups_->row(index);
        settings.groups.push_back({fromQString(row.pictureBox->text()), fromQString(row.linkBox->text())});
    }
    return settings;
}

SavedSettings MainWindow::readSavedSettings() const
{
    return {readCarouselSettings(), controls_.openLinksInNewWindow->isChecked()};
}

QString MainWindow::settingsProblem(const SavedSettings& saved) const
{
    const CarouselSettings& settings = saved.carousel;
    // Changes nothing in the window and returns the first problem found, so a caller can refuse a
    // file while the old settings are still shown.
    for (const TextBox& text : textBoxes()) {
        const QString problem = boxProblem(text.box, captionOf(controls_, text.box), toQString(settings.*text.field));
        if (!problem.isEmpty())
            return problem;
    }
    // The limit is one fixed group plus the added ones: 201 groups pass and 202 are refused. An
    // empty list is refused as well, since showSavedSettings() could show nothing of it.
    if (settings.groups.empty() || settings.groups.size() > 1u + ImageGroupList::kMaximumAddedGroups)
        return QStringLiteral("最多只能添加200组！");
    // The file may have more groups than the window has rows now, so the boxes of the first row,
    // which is always there, stand for all. This holds as long as every row has the same limits
    // and validators.
    const ImageGroupList::Row first = groups_->row(0);
    for (std::size_t i = 0; i < settings.groups.size(); ++i) {
        const QString number = QString::number(i + 1);
        QString problem = boxProblem(first.pictureBox, QStringLiteral("第%1组图片地址").arg(number),
                                     toQString(settings.groups[i].pictureAddress));
        if (problem.isEmpty())
            problem = boxProblem(first.linkBox, QStringLiteral("第%1组链接地址").arg(number),
                                 toQString(settings.groups[i].linkAddress));
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

QVector<MainWindow::NamedBox> MainWindow::settingBoxes() const
{
    QVector<NamedBox> boxes;
    for (const TextBox& text : textBoxes())
        boxes.append({text.box, captionOf(controls_, text.box)});
    return boxes;
}

QVector<MainWindow::NamedBox> MainWindow::allBoxes() const
{
    QVector<NamedBox> boxes;
    // Window order: the module size, the groups, then the rest.
    const QVector<NamedBox> own = settingBoxes();
    // Entries 0 and 1 are the module width and height because textBoxes() lists them first.
    boxes.append(own.mid(0, 2));
    for (int index = 0; index < groups_->groupCount(); ++index) {
        const ImageGroupList::Row row = groups_->row(index);
        boxes.append({row.pictureBox, QStringLiteral("第%1组图片地址").arg(index + 1)});
        boxes.append({row.linkBox, QStringLiteral("第%1组链接地址").arg(index + 1)});
    }
    boxes.append(own.mid(2));
    return boxes;
}

namespace {

// The window's controls of a kind in an order that stays: raising a widget (as choosing a
// tab does) reorders its parent's children.
template <typename Control>
QList<Control*> byName(const QWidget& window)
{
    QList<Control*> controls = window.findChildren<Control*>();
    // Only distinct object names give a fixed order, because std::sort may swap controls whose
    // names are equal. captureState() and restoreState() rely on it to match values by position.
    std::sort(controls.begin(), controls.end(),
              [](const Control* a, const Control* b) { return a->objectName() < b->objectName(); });
    return controls;
}

}  // namespace

QList<ColourPicker*> MainWindow::colourPickers() const { return byName<ColourPicker>(*this); }

QList<QCheckBox*> MainWindow::checkBoxes() const { return byName<QCheckBox>(*this); }

WindowState MainWindow::captureState() const
{
    WindowState state;
    // The values are stored without names, by position alone. They fit only a restoreState() that
    // walks the same lists in the same order.
    for (const TextBox& text : textBoxes())
        state.texts.append(text.box->text());
    for (int index = 0; index < groups_->groupCount(); ++index) {
        const ImageGroupList::Row row = groups_->row(index);
        state.groups.append({row.pictureBox->text(), row.linkBox->text()});
    }
    for (const QCheckBox* check : checkBoxes())
        state.checks.append(check->isChecked());
    for (const ColourPicker* picker : colourPickers())
        state.colours.append(picker->colour());
    state.tab = tabs_->currentIndex();
    return state;
}

void MainWindow::restoreState(const WindowState& state)
{
    // A detection still running could otherwise deliver its size later and overwrite the restored
    // width and height.
    detector_->cancel();
    // Stays set while the controls change, so that code reacting to their signals can tell this
    // from the user's typing. Every way out from here must clear it again.
    showingSettings_ = true;
    // Only the boxes that differ change, and they keep the cursor where typing left it.
    auto show = [](QLineEdit* box, const QString& text) {
        if (box->text() != text)
            box->setText(text);
    };
    const QVector<TextBox> boxes = textBoxes();
    // Both lengths bound the loop, so a state with fewer values leaves the remaining boxes as they
    // are instead of reading past its end.
    for (int i = 0; i < boxes.size() && i < state.texts.size(); ++i)
        show(boxes[i].box, state.texts[i]);
    // The rows must exist before they can be filled; groups beyond the state's number go away
    // here.
    groups_->setGroupCount(static_cast<int>(state.groups.size()));
    for (int index = 0; index < groups_->groupCount() && index < state.groups.size(); ++index) {
        const ImageGroupList::Row row = groups_->row(index);
        show(row.pictureBox, state.groups[index].first);
        show(row.linkBox, state.groups[index].second);
    }
    const QList<QCheckBox*> checks = checkBoxes();
    for (int i = 0; i < checks.size() && i < state.checks.size(); ++i)
        checks[i]->setChecked(state.checks[i]);
    const QList<ColourPicker*> pickers = colourPickers();
    for (int i = 0; i < pickers.size() && i < state.colours.size(); ++i)
        pickers[i]->setColour(state.colours[i]);
    tabs_->setCurrentIndex(state.tab);
    showingSettings_ = false;
}

void MainWindow::showSettings(const SavedSettings& saved)
{
    // Everything showSavedSettings() changes is handed to asOneStep() as a single call instead of
    // control by control.
    asOneStep([&] { showSavedSettings(saved); });
}

void MainWindow::showSavedSettings(const SavedSettings& saved)
{
    const CarouselSettings& settings = saved.carousel;
    if (settings.groups.empty())
        return;  // not settings at all (settingsProblem says so)
    // The width and height are the file's: neither a detection still loading nor the new
    // first address may replace them.
    detector_->cancel();
    showingSettings_ = true;

    for (const TextBox& text : textBoxes())
        showText(text.box, settings.*text.field);
    // The three effects exclude one another, and fading wins: a file with both fadeEffect and
    // verticalSliding set checks only the fade control. With neither set, horizontal sliding is
    // checked, which has no field of its own in the settings.
    controls_.fadeEffect->setChecked(settings.fadeEffect);
    controls_.verticalSliding->setChecked(settings.verticalSliding && !settings.fadeEffect);
    controls_.horizontalSliding->setChecked(!settings.verticalSliding && !settings.fadeEffect);
    controls_.hideArrows->setChecked(settings.hideArrows);
    controls_.noStyle->setChecked(settings.noStyle);
    controls_.openLinksInNewWindow->setChecked(saved.openLinksInNewWindow);
    tabs_->setCurrentIndex(settings.navigationStyle == NavigationStyle::Thumbnail ? 1 : 0);

    const int added = static_cast<int>(settings.groups.size()) - 1;
    // Comes before the loop because row(index) needs a row for each group of the file: three
    // groups make `added` 2 and fill rows 0 to 2.
    groups_->setGroupCount(added + 1);
    for (int index = 0; index <= added; ++index) {
        const ImageGroupList::Row row = groups_->row(index);
        showText(row.pictureBox, settings.groups[static_cast<std::size_t>(index)].pictureAddress);
        showText(row.linkBox, settings.groups[static_cast<std::size_t>(index)].linkAddress);
    }
    showingSettings_ = false;
    // Sent once, after the flag is cleared, so listeners find the window complete and no longer in
    // the middle of a change. It also starts the recovery file's timer, so opened settings are
    // saved like typed ones.
    emit settingsChanged();
}

}  // namespace zova

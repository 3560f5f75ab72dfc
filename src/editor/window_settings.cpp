// The main window and its settings: reading them from the controls and showing the
// settings of a file in them.
#include "editor/colour_picker.h"
#include "editor/edit_history.h"
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/picture_size_detector.h"
#include "generator/carousel_rules.h"
#include "text/qt_text.h"

#include <QCheckBox>
#include <QList>
#include <QLineEdit>
#include <QTabWidget>

#include <algorithm>

namespace zova {

namespace {

void showText(QLineEdit* box, const Text& text)
{
    box->setText(toQString(text));
    box->setCursorPosition(0);
}

}  // namespace

QVector<MainWindow::TextBox> MainWindow::textBoxes() const
{
    const Controls& c = controls_;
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
    settings.navigationStyle = tabs_->currentIndex() == 1 ? NavigationStyle::Thumbnail : NavigationStyle::ControlCard;

    settings.groups.clear();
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
    const std::vector<SettingsProblem> problems = settingsProblems(saved.carousel, SettingsUse::Show);
    return problems.empty() ? QString() : QString::fromStdString(problemMessage(problems.front()));
}

QVector<MainWindow::NamedBox> MainWindow::settingBoxes() const
{
    QVector<NamedBox> boxes;
    for (const TextBox& text : textBoxes())
        boxes.append({text.box, QString::fromUtf8(textRule(text.field).caption)});
    return boxes;
}

QVector<MainWindow::NamedBox> MainWindow::allBoxes() const
{
    QVector<NamedBox> boxes;
    // Window order: the module size, the groups, then the rest.
    const QVector<NamedBox> own = settingBoxes();
    boxes.append(own.mid(0, 2));
    for (int index = 0; index < groups_->groupCount(); ++index) {
        const ImageGroupList::Row row = groups_->row(index);
        boxes.append({row.pictureBox, QString::fromStdString(pictureBoxCaption(static_cast<std::size_t>(index)))});
        boxes.append({row.linkBox, QString::fromStdString(linkBoxCaption(static_cast<std::size_t>(index)))});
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
    detector_->cancel();
    showingSettings_ = true;
    // Only the boxes that differ change, and they keep the cursor where typing left it.
    auto show = [](QLineEdit* box, const QString& text) {
        if (box->text() != text)
            box->setText(text);
    };
    const QVector<TextBox> boxes = textBoxes();
    for (int i = 0; i < boxes.size() && i < state.texts.size(); ++i)
        show(boxes[i].box, state.texts[i]);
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
    controls_.fadeEffect->setChecked(settings.fadeEffect);
    controls_.verticalSliding->setChecked(settings.verticalSliding && !settings.fadeEffect);
    controls_.horizontalSliding->setChecked(!settings.verticalSliding && !settings.fadeEffect);
    controls_.hideArrows->setChecked(settings.hideArrows);
    controls_.noStyle->setChecked(settings.noStyle);
    controls_.openLinksInNewWindow->setChecked(saved.openLinksInNewWindow);
    tabs_->setCurrentIndex(settings.navigationStyle == NavigationStyle::Thumbnail ? 1 : 0);

    const int added = static_cast<int>(settings.groups.size()) - 1;
    groups_->setGroupCount(added + 1);
    for (int index = 0; index <= added; ++index) {
        const ImageGroupList::Row row = groups_->row(index);
        showText(row.pictureBox, settings.groups[static_cast<std::size_t>(index)].pictureAddress);
        showText(row.linkBox, settings.groups[static_cast<std::size_t>(index)].linkAddress);
    }
    showingSettings_ = false;
    emit settingsChanged();
}

}  // namespace zova

// The main window and its settings: the boxes by their settings, the problems of settings
// to show, and the window's state for the undo history, all through the document.
#include "editor/colour_picker.h"
#include "editor/edit_history.h"
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/picture_size_detector.h"
#include "generator/carousel_rules.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QList>
#include <QScopedValueRollback>
#include <QTabWidget>

namespace zova {

QVector<MainWindow::TextBox> MainWindow::textBoxes() const
{
    const Controls& c = controls_;
    return {
        {&CarouselSettings::moduleWidth, c.moduleWidth},
        {&CarouselSettings::moduleHeight, c.moduleHeight},
        {&CarouselSettings::cutAbove, c.cutAbove},
        {&CarouselSettings::cutBelow, c.cutBelow},
        {&CarouselSettings::slideInterval, c.slideInterval},
        {&CarouselSettings::arrowDistance, c.arrowDistance},
        {&CarouselSettings::leftArrowImage, c.leftArrowImage},
        {&CarouselSettings::rightArrowImage, c.rightArrowImage},
        {&CarouselSettings::defaultColour, c.defaultColour},
        {&CarouselSettings::focusColour, c.focusColour},
        {&CarouselSettings::cardWidth, c.cardWidth},
        {&CarouselSettings::cardHeight, c.cardHeight},
        {&CarouselSettings::thumbWidth, c.thumbWidth},
        {&CarouselSettings::borderThickness, c.borderThickness},
        {&CarouselSettings::borderColour, c.borderColour},
    };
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

QList<ColourPicker*> MainWindow::colourPickers() const { return pickers_; }

WindowState MainWindow::captureState() const
{
    WindowState state{document_->content(), {}};
    for (const ColourPicker* picker : pickers_)
        state.colours.append(picker->colour());
    return state;
}

void MainWindow::restoreState(const WindowState& state)
{
    detector_->cancel();
    const QScopedValueRollback<bool> showing(showingSettings_, true);
    document_->setContent(state.content);
    for (int i = 0; i < pickers_.size() && i < state.colours.size(); ++i)
        pickers_[i]->setColour(state.colours[i]);
}

void MainWindow::showSettings(const SavedSettings& saved)
{
    if (saved.carousel.groups.empty()) return;  // not settings at all (settingsProblem says so)
    asOneStep([&] {
        // The width and height are the file's: neither a detection still loading nor the new
        // first address may replace them.
        detector_->cancel();
        const QScopedValueRollback<bool> showing(showingSettings_, true);
        document_->setContent(CarouselDocument::contentOf(saved));
        // Every box shows the start of its text.
        for (const NamedBox& named : allBoxes())
            named.box->setCursorPosition(0);
    });
}

}  // namespace zova

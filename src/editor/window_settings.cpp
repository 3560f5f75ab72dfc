// The main window and its settings: reading them from the controls and showing the
// settings of a file in them.
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/picture_size_detector.h"
#include "text/qt_text.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QValidator>

namespace zova {

namespace {

// The caption of each box, to name it in messages.
QString captionOf(const MainWindow::Controls& controls, const QLineEdit* box)
{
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
    if (text.size() > box->maxLength())
        return QStringLiteral("“%1”最多只能填写%2个字符，设置文件中的有%3个。").arg(caption).arg(box->maxLength()).arg(text.size());
    if (const QValidator* validator = box->validator()) {
        QString copy = text;
        int position = 0;
        if (validator->validate(copy, position) != QValidator::Acceptable)
            return QStringLiteral("“%1”只能填写数字，设置文件中的是“%2”。").arg(caption, text);
    }
    return QString();
}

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
    const CarouselSettings& settings = saved.carousel;
    for (const TextBox& text : textBoxes()) {
        const QString problem = boxProblem(text.box, captionOf(controls_, text.box), toQString(settings.*text.field));
        if (!problem.isEmpty())
            return problem;
    }
    if (settings.groups.empty() || settings.groups.size() > 1u + ImageGroupList::kMaximumAddedGroups)
        return QStringLiteral("最多只能添加200组！");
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

void MainWindow::showSettings(const SavedSettings& saved)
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
    while (groups_->addedGroupCount() > added)
        groups_->deleteGroup();
    while (groups_->addedGroupCount() < added)
        groups_->addGroup();
    for (int index = 0; index <= added; ++index) {
        const ImageGroupList::Row row = groups_->row(index);
        showText(row.pictureBox, settings.groups[static_cast<std::size_t>(index)].pictureAddress);
        showText(row.linkBox, settings.groups[static_cast<std::size_t>(index)].linkAddress);
    }
    showingSettings_ = false;
    emit settingsChanged();
}

}  // namespace zova

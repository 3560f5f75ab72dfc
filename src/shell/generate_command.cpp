/*
 * Checks the settings, assembles the module text and copies it to the clipboard. takeModuleInputs
 * puts its questions in turn and yields a snapshot of settings and templates, or nothing when the
 * command stops; the browser preview starts from it too. generateAndCopy then works from that
 * snapshot alone, not from the window.
 */
#include "shell/generate_command.h"

#include "editor/character_check.h"
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/message_box.h"
#include "editor/settings_file_commands.h"
#include "generator/assembly.h"
#include "generator/carousel_rules.h"
#include "text/datetime.h"
#include "text/qt_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include <algorithm>

namespace zova {

namespace {

std::vector<SettingsProblem> generationProblems(const MainWindow& window)
{
    return window.document().validate(SettingsUse::Generate);
}

QString messageOf(const char* utf8) { return QString::fromUtf8(utf8); }

// One hotspot in one group is enough; with no groups the answer is false and the question about
// hotspots is skipped.
bool anyHotspots(const CarouselSettings& settings)
{
    return std::any_of(settings.groups.begin(), settings.groups.end(),
                       [](const ImageGroup& group) { return !group.hotspots.empty(); });
}

}  // namespace

bool generationInputsPass(const MainWindow& window) { return generationProblems(window).empty(); }

bool checkGenerationInputs(MainWindow& window)
{
    const std::vector<SettingsProblem> problems = generationProblems(window);
    if (problems.empty()) return true;
    // A missing first picture address leaves no choice: the answer to the box is ignored and the
    // command stops. Other problems can be passed over.
    if (problems.front().kind == SettingsProblem::Kind::FirstPictureMissing) {
        showMessage(QString::fromStdString(problemMessage(problems.front())));
        return false;
    }
    // Only the first problem is shown; going on with Cancel passes over the rest unmentioned.
    const bool ok = showMessage(QString::fromStdString(problemMessage(problems.front())),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Critical);
    // OK goes back to the window; Cancel or closing the box goes on with the values as they are.
    return !ok;
}

std::optional<ModuleInputs> takeModuleInputs(MainWindow& window, CharacterQuestion characters)
{
    if (!checkGenerationInputs(window)) return std::nullopt;
    if (characters == CharacterQuestion::Ask && !confirmCharacters(window, CharacterUse::Generate)) return std::nullopt;
    SavedSettings saved = window.document().savedSettings();
    // The braces initialise the members in order, so saved.carousel is copied before saved is
    // moved from. With saved declared first in ModuleInputs, settings would be taken from a
    // moved-from object.
    ModuleInputs inputs{saved.carousel, currentTemplateSet(), std::move(saved)};
    if (inputs.templates->isEmpty()) {
        // No template set has arrived: the module would be an empty text.
        showMessage(messageOf(messages::kTemplatesNotLoaded));
        return std::nullopt;
    }
    // OK goes on without the hotspots; Cancel or closing the box goes back to the window.
    if (anyHotspots(inputs.settings) && !templateSetHasHotspots(*inputs.templates) &&
        !showMessage(messageOf(messages::kHotspotsNotInTemplates), QMessageBox::Ok | QMessageBox::Cancel,
                     QMessageBox::Question))
        return std::nullopt;
    return inputs;
}

void generateAndCopy(MainWindow& window)
{
    const std::optional<ModuleInputs> inputs = takeModuleInputs(window, CharacterQuestion::Ask);
    if (!inputs) return;
    const Text module = assembleModuleText(inputs->settings, *inputs->templates, currentLocalDateTime());
    const QString moduleText = toQString(module);

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(moduleText, QClipboard::Clipboard);
    if (clipboard->text(QClipboard::Clipboard) != moduleText)
        return;  // the clipboard did not take it: nothing to report
    // Reached only when the clipboard gave the same text back, so a stopped command or a refused
    // copy adds nothing to the history.
    addToSettingsHistory(inputs->saved);
    showMessage(messageOf(messages::kModuleCopied));
}

}  // namespace zova

// The generate-and-copy command and the opening it shares with the preview.
#pragma once

#include "generator/carousel_settings.h"
#include "generator/settings_file.h"
#include "generator/template_set.h"

#include <memory>
#include <optional>

namespace zova {

class MainWindow;

// Checks the document by the rules before generating (carousel_rules.h: the first picture
// address and the module size); may show message boxes. Returns true to proceed.
bool checkGenerationInputs(MainWindow& window);

// The same checks without asking: true when neither would stop or ask (a first picture
// address is filled in, the width at least 991 and the height at least 11).
bool generationInputsPass(const MainWindow& window);

// What both commands assemble the module from.
struct ModuleInputs {
    CarouselSettings settings;
    std::shared_ptr<const TemplateSet> templates;
    SavedSettings saved;  // the settings as a settings file keeps them, for the history
};

// Whether characters that the module text cannot carry are asked about (generate-and-copy
// asks; the preview shows what would come out).
enum class CharacterQuestion { Skip, Ask };

// The opening of both commands: checks the inputs (checkGenerationInputs) and, when asked
// to, the characters (confirmCharacters), then takes the settings snapshot and the
// template set current now; when a group has hotspots that set has no place for, asks
// whether to go on without them. Empty when the command stops: the designer chose to go
// back to the window, or no template set is there yet (a message box says so).
std::optional<ModuleInputs> takeModuleInputs(MainWindow& window,
                                             CharacterQuestion characters = CharacterQuestion::Skip);

// The click handler of the generate button.
void generateAndCopy(MainWindow& window);

}  // namespace zova

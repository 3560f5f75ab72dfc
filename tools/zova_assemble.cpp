// zova-assemble: assembles the module text from a settings file and a template set, the
// way the generate-and-copy command does, and writes it to standard output as GBK bytes.
// Meant for template authors, to try templates without the window.

#include "editor/carousel_settings.h"
#include "generator/assembly.h"
#include "generator/forum_page.h"
#include "generator/template_set.h"
#include "http/charset.h"
#include "text/datetime.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zova::Text;

constexpr int kUsageError = 2;
constexpr int kOutputError = 1;
constexpr std::size_t kMaxGroups = 201;

const char* const kUsage = R"(Usage: zova-assemble --settings FILE.json (--templates DIR | --forum-page FILE)
                     --time "YYYY-MM-DD hh:mm:ss"

Writes the module text to standard output as GBK bytes, exactly as the program would
copy it to the clipboard.

  --settings FILE.json  the carousel settings (UTF-8 JSON object, see below)
  --templates DIR       reads DIR/card-page.html, DIR/slide.html, DIR/thumb-page.html
                        and DIR/thumb.html (UTF-8; a leading byte-order mark is dropped)
  --forum-page FILE     reads a template forum page (UTF-8) and cuts, unescapes and
                        splits it as the template download does; parts the page does not
                        yield stay empty (a warning goes to standard error)
  --time TEXT           the generation time, which makes the module id
  --help                shows this text

Settings keys (all optional; a missing key takes the value the window shows at start):
  text (JSON strings): moduleWidth moduleHeight cutAbove cutBelow slideInterval
        arrowDistance leftArrowImage rightArrowImage defaultColour focusColour
        cardWidth cardHeight thumbWidth borderThickness borderColour
  booleans: verticalSliding hideArrows noStyle
  navigationStyle: "ControlCard" or "Thumbnail"
  groups: array of 1 to 201 objects {"pictureAddress": ..., "linkAddress": ...} (strings).
        In the first group a missing key takes the window's start value (the sample
        picture, an empty link); in the other groups a missing key is the empty text.
Texts are converted from UTF-8 to GBK; characters GBK lacks become "?". Unknown keys
are reported on standard error and ignored.

Exit status: 0 done; 2 bad arguments, unreadable file, invalid JSON or settings;
1 standard output could not be written.
)";

struct Failure {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw Failure{message}; }

std::string readFile(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        fail("'" + path + "' is a folder, not a file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot open '" + path + "'");
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        fail("cannot read '" + path + "'");
    }
    return bytes.str();
}

std::string_view withoutByteOrderMark(std::string_view utf8)
{
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") {
        utf8.remove_prefix(3);
    }
    return utf8;
}

Text textValue(const nlohmann::json& value, const std::string& where)
{
    if (!value.is_string()) {
        fail("settings: " + where + " must be a string");
    }
    return zova::utf8ToLocal(value.get_ref<const std::string&>());
}

bool boolValue(const nlohmann::json& value, const std::string& where)
{
    if (!value.is_boolean()) {
        fail("settings: " + where + " must be true or false");
    }
    return value.get<bool>();
}

void warnUnknownKey(const std::string& where, const std::string& key)
{
    std::cerr << "zova-assemble: warning: settings: ignoring unknown key '" << key << "' in " << where << "\n";
}

zova::ImageGroup readGroup(const nlohmann::json& value, std::size_t index)
{
    const std::string where = "groups[" + std::to_string(index) + "]";
    if (!value.is_object()) {
        fail("settings: " + where + " must be an object");
    }
    zova::ImageGroup group;
    if (index == 0) {
        group = zova::CarouselSettings{}.groups.front();
    }
    for (const auto& [key, item] : value.items()) {
        if (key == "pictureAddress") {
            group.pictureAddress = textValue(item, where + ".pictureAddress");
        } else if (key == "linkAddress") {
            group.linkAddress = textValue(item, where + ".linkAddress");
        } else {
            warnUnknownKey(where, key);
        }
    }
    return group;
}

zova::CarouselSettings readSettings(const std::string& path)
{
    const std::string bytes = readFile(path);
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(bytes);
    } catch (const nlohmann::json::parse_error& e) {
        fail("settings: '" + path + "' is not valid JSON: " + e.what());
    }
    if (!root.is_object()) {
        fail("settings: '" + path + "' must hold a JSON object");
    }

    zova::CarouselSettings settings;
    struct TextField {
        const char* key;
        Text zova::CarouselSettings::*field;
    };
    static const TextField kTextFields[] = {
        {"moduleWidth", &zova::CarouselSettings::moduleWidth},
        {"moduleHeight", &zova::CarouselSettings::moduleHeight},
        {"cutAbove", &zova::CarouselSettings::cutAbove},
        {"cutBelow", &zova::CarouselSettings::cutBelow},
        {"slideInterval", &zova::CarouselSettings::slideInterval},
        {"arrowDistance", &zova::CarouselSettings::arrowDistance},
        {"leftArrowImage", &zova::CarouselSettings::leftArrowImage},
        {"rightArrowImage", &zova::CarouselSettings::rightArrowImage},
        {"defaultColour", &zova::CarouselSettings::defaultColour},
        {"focusColour", &zova::CarouselSettings::focusColour},
        {"cardWidth", &zova::CarouselSettings::cardWidth},
        {"cardHeight", &zova::CarouselSettings::cardHeight},
        {"thumbWidth", &zova::CarouselSettings::thumbWidth},
        {"borderThickness", &zova::CarouselSettings::borderThickness},
        {"borderColour", &zova::CarouselSettings::borderColour},
    };
    struct BoolField {
        const char* key;
        bool zova::CarouselSettings::*field;
    };
    static const BoolField kBoolFields[] = {
        {"verticalSliding", &zova::CarouselSettings::verticalSliding},
        {"hideArrows", &zova::CarouselSettings::hideArrows},
        {"noStyle", &zova::CarouselSettings::noStyle},
    };

    for (const auto& [key, value] : root.items()) {
        bool known = false;
        for (const TextField& f : kTextFields) {
            if (key == f.key) {
                settings.*f.field = textValue(value, key);
                known = true;
            }
        }
        for (const BoolField& f : kBoolFields) {
            if (key == f.key) {
                settings.*f.field = boolValue(value, key);
                known = true;
            }
        }
        if (known) {
            continue;
        }
        if (key == "navigationStyle") {
            if (value == "ControlCard") {
                settings.navigationStyle = zova::NavigationStyle::ControlCard;
            } else if (value == "Thumbnail") {
                settings.navigationStyle = zova::NavigationStyle::Thumbnail;
            } else {
                fail("settings: navigationStyle must be \"ControlCard\" or \"Thumbnail\"");
            }
        } else if (key == "groups") {
            if (!value.is_array()) {
                fail("settings: groups must be an array");
            }
            if (value.empty()) {
                fail("settings: groups must hold at least one group");
            }
            if (value.size() > kMaxGroups) {
                fail("settings: groups holds " + std::to_string(value.size()) + " groups, at most " +
                     std::to_string(kMaxGroups) + " are allowed");
            }
            settings.groups.clear();
            for (std::size_t i = 0; i < value.size(); ++i) {
                settings.groups.push_back(readGroup(value[i], i));
            }
        } else {
            warnUnknownKey("the settings", key);
        }
    }
    return settings;
}

zova::TemplateSet readTemplateDirectory(const std::string& dir)
{
    const auto read = [&](const char* name) {
        return zova::utf8ToLocal(withoutByteOrderMark(readFile(dir + "/" + name)));
    };
    zova::TemplateSet set;
    set.cardPageTemplate = read("card-page.html");
    set.slideFragment = read("slide.html");
    set.thumbPageTemplate = read("thumb-page.html");
    set.thumbFragment = read("thumb.html");
    return set;
}

zova::TemplateSet readForumPage(const std::string& path)
{
    const Text page = zova::utf8ToLocal(readFile(path));
    const int parts = zova::forumPagePartCount(page);
    if (parts < 4) {
        std::cerr << "zova-assemble: warning: the forum page yields " << parts
                  << " of the four template parts; the others are empty\n";
    }
    return zova::templateSetFromForumPage(page);
}

struct Arguments {
    std::optional<std::string> settings;
    std::optional<std::string> templates;
    std::optional<std::string> forumPage;
    std::optional<std::string> time;
    bool help = false;
};

Arguments parseArguments(int argc, char** argv)
{
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            args.help = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        std::optional<std::string>* slot = nullptr;
        if (name == "--settings") {
            slot = &args.settings;
        } else if (name == "--templates") {
            slot = &args.templates;
        } else if (name == "--forum-page") {
            slot = &args.forumPage;
        } else if (name == "--time") {
            slot = &args.time;
        } else {
            fail("unknown argument '" + std::string(argv[i]) + "'");
        }
        if (slot->has_value()) {
            fail(name + " given twice");
        }
        if (inlineValue) {
            *slot = *inlineValue;
        } else if (i + 1 < argc) {
            *slot = argv[++i];
        } else {
            fail(name + " needs a value");
        }
    }
    if (args.help) {
        return args;
    }
    if (!args.settings) {
        fail("--settings is required");
    }
    if (args.templates.has_value() == args.forumPage.has_value()) {
        fail("give exactly one of --templates and --forum-page");
    }
    if (!args.time) {
        fail("--time is required");
    }
    return args;
}

}  // namespace

int main(int argc, char** argv)
{
    Text module;
    try {
        const Arguments args = parseArguments(argc, argv);
        if (args.help) {
            std::cout << kUsage;
            return 0;
        }
        const std::optional<zova::DateTime> time = zova::parseDateTime(*args.time);
        if (!time) {
            fail("--time must be a valid date and time written \"YYYY-MM-DD hh:mm:ss\", not '" + *args.time + "'");
        }
        const zova::CarouselSettings settings = readSettings(*args.settings);
        const zova::TemplateSet templates =
            args.templates ? readTemplateDirectory(*args.templates) : readForumPage(*args.forumPage);
        module = zova::assembleModuleText(settings, templates, *time);
    } catch (const Failure& failure) {
        std::cerr << "zova-assemble: " << failure.message << "\n"
                  << "Try 'zova-assemble --help'.\n";
        return kUsageError;
    }

    const std::string& bytes = module.bytes();
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        std::cerr << "zova-assemble: cannot write the module text to standard output\n";
        return kOutputError;
    }
    return 0;
}

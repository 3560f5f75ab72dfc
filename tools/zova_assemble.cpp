// zova-assemble: assembles the module text from a settings file and a template set, the
// way the generate-and-copy command does, and writes it to standard output as GBK bytes.
// Meant for template authors, to try templates without the window.

#include "generator/assembly.h"
#include "generator/carousel_rules.h"
#include "generator/carousel_settings.h"
#include "generator/forum_page.h"
#include "generator/settings_file.h"
#include "generator/template_set.h"
#include "platform/console.h"
#include "platform/files.h"
#include "text/charset.h"
#include "text/datetime.h"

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

// The limits 201 and 20 are written out in this text, whereas faultText prints the constants, so a
// changed limit must be edited here as well.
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

The settings file is the one the program's window saves (its format is described in the
README). Every key is optional; a missing key takes the value the window shows at start:
  formatVersion: 1 (the only version there is so far; other numbers are refused)
  text (JSON strings): moduleWidth moduleHeight cutAbove cutBelow slideInterval
        arrowDistance leftArrowImage rightArrowImage defaultColour focusColour
        cardWidth cardHeight thumbWidth borderThickness borderColour
  booleans: verticalSliding fadeEffect hideArrows noStyle openLinksInNewWindow
  navigationStyle: "ControlCard" or "Thumbnail"
  groups: array of 1 to 201 objects {"pictureAddress": ..., "linkAddress": ...} (strings).
        In the first group a missing key takes the window's start value (the sample
        picture, an empty link); in the other groups a missing key is the empty text.
        A group may also hold "hotspots": an array of at most 20 links drawn on its
        picture, {"x": 500, "y": 60, "width": 300, "height": 240, "linkAddress": ...,
        "title": ...}, the rectangle in whole pixels of the picture at the module's
        width and height (x, y at least 0, width, height at least 1, inside the
        picture); the title (optional) names the link for screen readers.
Texts are converted from UTF-8 to GBK; characters GBK lacks become "?". A text holding
a NUL (\u0000) is refused, as the window refuses it. Unknown keys are reported on
standard error and ignored, and so is what the window would refuse or ask about (a
letter in the module width, a missing first picture).

Exit status: 0 done; 2 bad arguments, unreadable file, invalid JSON or settings;
1 standard output could not be written.
)";

// Carries a message for the user from any depth up to main(), which prints it and returns
// kUsageError. It does not derive from std::exception, so a handler for that type would not catch
// it.
struct Failure {
    std::string message;
};

// Being noreturn, it lets callers treat the code after a failed test as unreachable, for example
// when they dereference an optional just tested.
[[noreturn]] void fail(const std::string& message) { throw Failure{message}; }

// Paths come as UTF-8 (platform::commandLineArguments).
std::string readFile(const std::string& path)
{
    const std::filesystem::path file = zova::platform::utf8Path(path);
    std::error_code error;
    // Opening a folder as a stream can succeed on some platforms, so folders are refused first.
    // The error_code overload does not throw, and a path that does not exist falls through to the
    // "cannot open" message.
    if (std::filesystem::is_directory(file, error)) {
        fail("'" + path + "' is a folder, not a file");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        fail("cannot open '" + path + "'");
    }
    std::ostringstream bytes;
    // An empty file sets the fail bit on this output stream only, which is not tested, so it reads
    // as an empty string and not as an error.
    bytes << in.rdbuf();
    if (in.bad()) {
        fail("cannot read '" + path + "'");
    }
    return bytes.str();
}

// Returns a view into the caller's bytes, so they must outlive it. Input shorter than three bytes
// compares unequal and comes back whole.
std::string_view withoutByteOrderMark(std::string_view utf8)
{
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") {
        utf8.remove_prefix(3);
    }
    return utf8;
}

std::string expectedText(zova::SettingsFileFault::Expected expected)
{
    using Expected = zova::SettingsFileFault::Expected;
    // There is no default case, so compilers that warn about unhandled enumerators point here when
    // one is added; the return below covers values outside the list.
    switch (expected) {
    case Expected::String: return "must be a string";
    case Expected::Boolean: return "must be true or false";
    case Expected::Object: return "must be an object";
    case Expected::Array: return "must be an array";
    case Expected::Integer: return "must be a whole number";
    case Expected::NavigationStyle: return "must be \"ControlCard\" or \"Thumbnail\"";
    }
    return "has the wrong type";
}

// Reads only the fault fields that belong to the kind at hand. A WrongType fault with key
// "formatVersion" and Expected::Integer gives "formatVersion must be a whole number". The caller
// adds the "settings: " prefix.
std::string faultText(const zova::SettingsFileFault& fault, const std::string& path)
{
    using Kind = zova::SettingsFileFault::Kind;
    switch (fault.kind) {
    case Kind::NotJson: return "'" + path + "' is not valid JSON: " + fault.detail;
    case Kind::NotAnObject: return "'" + path + "' must hold a JSON object";
    case Kind::WrongType: return fault.key + " " + expectedText(fault.expected);
    case Kind::UnknownVersion:
        return "format version " + std::to_string(fault.version) + " is not known; this tool reads version " +
               std::to_string(zova::kSettingsFormatVersion);
    case Kind::NoGroups: return "groups must hold at least one group";
    case Kind::TooManyGroups:
        return "groups holds " + std::to_string(fault.count) + " groups, at most " +
               std::to_string(zova::kMaximumGroups) + " are allowed";
    case Kind::TooManyHotspots:
        return fault.key + " holds " + std::to_string(fault.count) + " hotspots, at most " +
               std::to_string(zova::kMaximumHotspotsPerGroup) + " are allowed in a group";
    case Kind::BelowMinimum: return fault.key + " must be at least " + std::to_string(fault.minimum);
    case Kind::OutsidePicture:
        return fault.key + " reaches outside the picture (" + std::to_string(fault.pictureWidth) + " x " +
               std::to_string(fault.pictureHeight) + " pixels, the module's width and height)";
    case Kind::NulInText: return zova::nulInTextMessage(fault.key);
    }
    return "not a settings file";
}

// A fault ends the run through fail(), while unknown keys and the window's objections only produce
// warnings. These go to standard error, because standard output may hold nothing but the module
// bytes.
zova::CarouselSettings readSettings(const std::string& path)
{
    const zova::SettingsFileReading reading = zova::readSettingsJson(readFile(path));
    if (reading.fault) {
        fail("settings: " + faultText(*reading.fault, path));
    }
    for (const std::string& key : reading.unknownKeys) {
        std::cerr << "zova-assemble: warning: settings: ignoring unknown key '" << key << "'\n";
    }
    // The module is assembled all the same; the designer is told what the window would say.
    const zova::CarouselSettings& settings = reading.settings->carousel;
    // Asks for the problems of both uses, opening the file and generating from it, so that each
    // warning can say at which point the window would object.
    for (const auto use : {zova::SettingsUse::Show, zova::SettingsUse::Generate}) {
        for (const zova::SettingsProblem& problem : zova::settingsProblems(settings, use)) {
            std::cerr << "zova-assemble: warning: settings: "
                      << (use == zova::SettingsUse::Show ? "the window does not open this file: "
                                                         : "the window asks before generating: ")
                      << zova::problemMessage(problem) << "\n";
        }
    }
    // The reference points into the local reading, so the settings are returned by value.
    return settings;
}

// All four files must be readable: the first one that is not ends the run through readFile, so no
// partly filled set is returned.
zova::TemplateSet readTemplateDirectory(const std::string& dir)
{
    const auto read = [&](const char* name) {
        // The mark is removed before the conversion, as it would otherwise end up as text at the
        // start of the template. The view into readFile's temporary stays valid until this full
        // expression ends.
        return zova::utf8ToLocal(withoutByteOrderMark(readFile(dir + "/" + name)));
    };
    zova::TemplateSet set;
    set.cardPageTemplate = read("card-page.html");
    set.slideFragment = read("slide.html");
    set.thumbPageTemplate = read("thumb-page.html");
    set.thumbFragment = read("thumb.html");
    return set;
}

// Unlike the folder variant, this accepts an incomplete set. The part count only decides whether
// to warn; the set itself is then cut from the same converted page.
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

// The optionals separate an option that was not given from one given with an empty value:
// "--time=" counts as present and is judged later by parseDateTime.
struct Arguments {
    std::optional<std::string> settings;
    std::optional<std::string> templates;
    std::optional<std::string> forumPage;
    std::optional<std::string> time;
    bool help = false;
};

// Collects the options in any order first and checks afterwards which are missing, so that
// "--help" works without the required ones. An unknown or repeated option still fails even when
// "--help" is present, because the loop finishes before help is considered.
Arguments parseArguments(const std::vector<std::string>& argv)
{
    const int argc = static_cast<int>(argv.size());
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            args.help = true;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only the first "=" separates name and value, so "--templates=a=b" gives the name
        // "--templates" and the value "a=b".
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        // Points at the field the option fills, so the duplicate test and the value handling below
        // are written once for all four options.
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
            // Quotes the argument as typed, because name has already lost any "=value" part.
            fail("unknown argument '" + argv[i] + "'");
        }
        if (slot->has_value()) {
            fail(name + " given twice");
        }
        // An inline value wins; otherwise the next argument is consumed whatever it looks like,
        // and the index moves past it so that it is not parsed as an option.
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
    // The two flags are equal both when neither option is given and when both are, so one
    // comparison rejects both cases.
    if (args.templates.has_value() == args.forumPage.has_value()) {
        fail("give exactly one of --templates and --forum-page");
    }
    if (!args.time) {
        fail("--time is required");
    }
    return args;
}

}  // namespace

// Does all parsing, reading and assembling inside the try block, before the first module byte is
// written, so a Failure leaves standard output empty. The time is parsed ahead of the files, so a
// bad time is reported before any file problem.
int main(int argc, char** argv)
{
    Text module;
    try {
        const Arguments args = parseArguments(zova::platform::commandLineArguments(argc, argv));
        if (args.help) {
            std::cout << kUsage;
            return 0;
        }
        const std::optional<zova::DateTime> time = zova::parseDateTime(*args.time);
        if (!time) {
            fail("--time must be a valid date and time written \"YYYY-MM-DD hh:mm:ss\", not '" + *args.time + "'");
        }
        const zova::CarouselSettings settings = readSettings(*args.settings);
        // parseArguments guarantees that exactly one of the two is set, so forumPage can be
        // dereferenced when templates is absent.
        const zova::TemplateSet templates =
            args.templates ? readTemplateDirectory(*args.templates) : readForumPage(*args.forumPage);
        module = zova::assembleModuleText(settings, templates, *time);
    } catch (const Failure& failure) {
        std::cerr << "zova-assemble: " << failure.message << "\n"
                  << "Try 'zova-assemble --help'.\n";
        return kUsageError;
    }

    // Must come before the first write: in text mode Windows would turn every LF into CR LF and
    // change the bytes. The help text above returns earlier and is printed in the normal mode.
    zova::platform::useBinaryStandardOutput();
    const std::string& bytes = module.bytes();
    // Output is buffered, so an error such as a full disk may appear only at the flush; testing
    // the fwrite count alone would miss it.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        std::cerr << "zova-assemble: cannot write the module text to standard output\n";
        return kOutputError;
    }
    return 0;
}

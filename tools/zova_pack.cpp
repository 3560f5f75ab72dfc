// zova-pack: appends a runtime archive to a copy of the launcher.
//
//   zova-pack [--folder-name NAME | --folder-number N] [--key HEX8] [--level 0-9]
//             -o OUTPUT LAUNCHER [NAME=]FILE...
//
// Each FILE becomes an entry named NAME, or the file's own name without its folder. The
// key is given as the four stored bytes in hexadecimal; without --key it is taken from a
// checksum of the contents, so the same input gives the same output. OUTPUT may be the
// LAUNCHER itself; it is replaced in one step.
#include "launcher/archive.h"
#include "platform/console.h"
#include "platform/files.h"

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace zova::launcher;

namespace {

// Returns the exit status, so that main can print the text and leave in one statement.
int usage()
{
    std::fprintf(stderr,
                 "usage: zova-pack [--folder-name NAME | --folder-number N] [--key HEX8] [--level 0-9]\n"
                 "                 -o OUTPUT LAUNCHER [NAME=]FILE...\n");
    return 2;
}

bool readWhole(const std::string& path, std::vector<std::uint8_t>& out)
{
    std::ifstream in(zova::platform::utf8Path(path), std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool parseNumber(const std::string& text, std::uint32_t& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || v > 0xFFFFFFFFull) return false;
    value = std::uint32_t(v);
    return true;
}

bool parseKey(const std::string& text, std::uint8_t key[4])
{
    if (text.size() != 8) return false;
    for (int i = 0; i < 4; ++i) {
        const std::string pair = text.substr(std::size_t(i) * 2, 2);
        char* end = nullptr;
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0]))) return false;
        key[i] = std::uint8_t(v);
    }
    return true;
}

}  // namespace

int main(int count, char** arguments)
{
    // UTF-8 arguments, on Windows from the wide command line.
    const std::vector<std::string> args = zova::platform::commandLineArguments(count, arguments);
    const int argc = int(args.size());
    const auto argv = [&args](int i) { return args[std::size_t(i)].c_str(); };
    PackOptions options;
    bool haveKey = false, haveName = false, haveNumber = false;
    std::string output;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv(i);
        const bool hasValue = i + 1 < argc;
        if (arg == "--folder-name" && hasValue) {
            options.folderName = argv(++i);
            haveName = true;
            if (!isPlainName(options.folderName)) {
                std::fprintf(stderr, "zova-pack: folder name must be a plain file name\n");
                return 2;
            }
        } else if (arg == "--folder-number" && hasValue) {
            if (!parseNumber(argv(++i), options.folderNumber)) return usage();
            haveNumber = true;
        } else if (arg == "--key" && hasValue) {
            if (!parseKey(argv(++i), options.key)) return usage();
            haveKey = true;
        } else if (arg == "--level" && hasValue) {
            std::uint32_t level = 0;
            if (!parseNumber(argv(++i), level) || level > 9) return usage();
            options.level = int(level);
        } else if (arg == "-o" && hasValue) {
            output = argv(++i);
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else {
            positional.push_back(arg);
        }
    }
    if (output.empty() || positional.size() < 2 || (haveName && haveNumber)) return usage();

    std::vector<std::uint8_t> image;
    if (!readWhole(positional[0], image)) {
        std::fprintf(stderr, "zova-pack: cannot read %s\n", positional[0].c_str());
        return 1;
    }

    std::vector<PackInput> files;
    std::uint32_t crc = crc32(0L, Z_NULL, 0);
    std::size_t total = 0;
    for (std::size_t i = 1; i < positional.size(); ++i) {
        const std::string& argument = positional[i];
        PackInput file;
        std::string path = argument;
        if (const auto eq = argument.find('='); eq != std::string::npos) {
            file.name = argument.substr(0, eq);
            path = argument.substr(eq + 1);
        } else {
            file.name = zova::platform::pathUtf8(zova::platform::utf8Path(argument).filename());
        }
        if (!isPlainName(file.name)) {
            std::fprintf(stderr, "zova-pack: entry name '%s' is not a plain file name\n", file.name.c_str());
            return 1;
        }
        if (!readWhole(path, file.content)) {
            std::fprintf(stderr, "zova-pack: cannot read %s\n", path.c_str());
            return 1;
        }
        total += file.name.size() + 5 + file.content.size();
        crc = crc32(crc, file.content.data(), uInt(file.content.size()));
        files.push_back(std::move(file));
    }
    if (total > 0x7FFFFFFFu) {
        std::fprintf(stderr, "zova-pack: the files are too large for one archive\n");
        return 1;
    }
    if (!haveKey) writeLE32(options.key, crc ? crc : 0x5A5A5A5Au);

    std::vector<std::uint8_t> archive = buildArchive(files, options);
    if (archive.empty() || archive.size() - kTrailerSize > 0x7FFFFFFFu) {
        std::fprintf(stderr, "zova-pack: compression failed\n");
        return 1;
    }
    if (image.size() < kMinTrailerPosition)
        std::fprintf(stderr, "zova-pack: warning: %s is shorter than %llu bytes; the result will not start\n",
                     positional[0].c_str(), static_cast<unsigned long long>(kMinTrailerPosition));
    image.insert(image.end(), archive.begin(), archive.end());

    // Written beside the output and put in its place, so a failed write leaves no half
    // product; a runnable program.
    const std::filesystem::path outputPath = zova::platform::utf8Path(output);
    if (zova::platform::replaceFile(outputPath, std::string(image.begin(), image.end())).failedAt !=
            zova::platform::SaveStep::None ||
        zova::platform::makeExecutable(outputPath)) {
        std::fprintf(stderr, "zova-pack: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

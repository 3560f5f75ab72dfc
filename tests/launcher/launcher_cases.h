// The launcher's start-up cases, shared by the tests on every system: the images to start
// (archives written by hand, independently of the packing code, and by zova-pack), the
// message each must show, and what the temporary directory holds afterwards.
#pragma once

#include "archive_writer.h"
#include "launcher/program_block.h"

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zova::launcher::test {

// Builds a table of start-up cases, each pairing a recipe for a file with the message, files and
// loaded library expected of it. Most recipes set fields of a HandArchive, whose tail is appended
// to the launcher's own bytes; the last few call the packing tool through a callback. Recipes run
// only when a test calls them, so they hold copies of what they need. The cases follow the order
// of the launcher's checks: trailer, folder, inner header, inflation, entries, kernel. The files
// left behind show how far a start got before it stopped.
inline const std::string kLauncher = ZOVA_LAUNCHER;
inline const std::string kProbe = ZOVA_LAUNCHER_PROBE;
inline const std::string kPack = ZOVA_PACK;
inline const std::string kKernelOk = TEST_KERNEL_OK;
inline const std::string kKernelRefuse = TEST_KERNEL_REFUSE;
inline const std::string kKernelNoExport = TEST_KERNEL_NO_EXPORT;

// The tail must come last, since the trailer is found in the final 8 bytes of the file. An
// unreadable launcher path gives an image of the tail alone, because readBytes returns no bytes
// then.
inline Bytes launcherWith(const Bytes& tail, const std::string& launcher = kLauncher)
{
    Bytes image = readBytes(launcher);
    image.insert(image.end(), tail.begin(), tail.end());
    return image;
}

inline Bytes kernel() { return readBytes(kKernelOk); }

inline Bytes image(const HandArchive& archive) { return launcherWith(archive.tail()); }

// The other fields keep their defaults, so the folder name is empty and the number is 0x1A2B,
// which makes the extraction folder R_N1A2B.
inline HandArchive withPayload(const Bytes& payload)
{
    HandArchive a;
    a.payload = payload;
    return a;
}

// The line the stand-in kernel records when its entry routine runs.
inline std::string entryLine(int argc, const std::string& library)
{
    // Longer text is cut to 127 characters by snprintf, so library is meant to be a bare file name
    // and not a long path.
    char text[128];
    std::snprintf(text, sizeof text, "entry %08X %u %d %s", zova::launcher::kProgramBlockMagic,
                  zova::launcher::kProgramBlockVersion, argc, library.c_str());
    return text;
}

struct Case {
    std::string name;
    // Makes the file to start; `pack` runs zova-pack with the given arguments.
    std::function<Bytes(const std::function<Bytes(std::vector<std::string>)>& pack)> file;
    std::string message;                  // "" when the kernel's entry routine must run
    std::set<std::string> expectedFiles;  // everything under the temporary directory afterwards
    std::string loaded;                   // the kernel file name GetNewSock was called in, or ""
    bool viaProbe = false;                // not an executable: start-up runs on it via the probe
};

inline std::vector<Case> cases()
{
    const std::string kInvalid = "Invalid data in the file!";
    const std::string kReadArchive = "Failed to read file or invalid data in file!";
    const std::string kDecompress = "Failed to decompress data!";
    const std::string kNoKernel = "Not found the kernel library!";
    const Bytes goodPayload = PayloadBuilder().entry("krnln.fnr", kernel()).bytes;
    const Bytes good = image(withPayload(goodPayload));
    const std::size_t goodTail = withPayload(goodPayload).tail().size();
    const std::set<std::string> folderOnly = {"R_N1A2B/"};
    const std::set<std::string> nothing = {};
    std::vector<Case> t;

    auto hand = [](HandArchive a) { return [a](auto&) { return image(a); }; };
    auto edit = [](HandArchive a, std::function<void(HandArchive&)> change) {
        change(a);
        return a;
    };
    const HandArchive base = withPayload(goodPayload);

    // Trailer and file length.
    t.push_back({"file of 1007 bytes",
                 [](auto&) {
                     Bytes f(999, 0x90);
                     put32(f, 4);
                     put32(f, 0x829AB7A5u);
                     return f;
                 },
                 kInvalid, nothing, "", true});
    t.push_back({"file of 1008 bytes passes the length check",
                 [](auto&) {
                     Bytes f(996, 0x90);
                     put32(f, 0xDEADBEEF);  // a 4-byte archive with the wrong magic
                     put32(f, 4);
                     put32(f, 0x829AB7A5u);
                     return f;
                 },
                 kReadArchive, nothing, "", true});
    t.push_back({"wrong trailer magic", hand(edit(base, [](auto& a) { a.trailerMagic = 0x829AB7A4u; })), kInvalid,
                 nothing, ""});
    t.push_back({"L equal to file size - 8",
                 [good](auto&) {
                     Bytes f = good;
                     const std::uint32_t p = std::uint32_t(f.size() - 8);
                     for (int i = 0; i < 4; ++i)
                         f[f.size() - 8 + std::size_t(i)] = std::uint8_t(p >> (8 * i));
                     return f;
                 },
                 kInvalid, nothing, ""});
    t.push_back(
        {"L above file size", hand(edit(base, [](auto& a) { a.trailerLength = 0x7FFFFFF0u; })), kInvalid, nothing, ""});
    t.push_back({"L below 4", hand(edit(base, [](auto& a) { a.trailerLength = 3; })), kInvalid, nothing, ""});
    t.push_back({"L negative as a signed value", hand(edit(base, [](auto& a) { a.trailerLength = 0x80000010u; })),
                 kInvalid, nothing, ""});
    t.push_back({"L shorter than the archive: its start is not the magic",
                 hand(edit(base, [goodTail](auto& a) { a.trailerLength = std::uint32_t(goodTail - 8 - 1); })),
                 kReadArchive, nothing, ""});
    t.push_back({"wrong archive magic", hand(edit(base, [](auto& a) { a.archiveMagic = 0x829AB7A6u; })), kReadArchive,
                 nothing, ""});

    // Folder.
    t.push_back({"empty folder name: R_N and the number in hex",
                 hand(base),
                 "",
                 {"R_N1A2B/", "R_N1A2B/krnln.fnr"},
                 "krnln.fnr"});
    t.push_back({"stored folder name",
                 hand(edit(base, [](auto& a) { a.folderName = "zz-runtime"; })),
                 "",
                 {"zz-runtime/", "zz-runtime/krnln.fnr"},
                 "krnln.fnr"});
    t.push_back({"folder number 0",
                 hand(edit(base, [](auto& a) { a.folderNumber = 0; })),
                 "",
                 {"R_N0/", "R_N0/krnln.fnr"},
                 "krnln.fnr"});
    for (const std::string& bad :
         std::vector<std::string>{"..", ".", "../escape", "a/b", "a\\b", std::string(256, 'f')})
        t.push_back({"folder name '" + bad.substr(0, 12) + "'",
                     hand(edit(base, [bad](auto& a) { a.folderName = bad; })), kInvalid, nothing, ""});
    t.push_back({"folder name without its NUL", hand(edit(base, [](auto& a) { a.regionOverride = Bytes(40, 'n'); })),
                 kInvalid, nothing, ""});

    // Inner header.
    t.push_back({"L of 20: no room for U",
                 hand(edit(base,
                           [](auto& a) {
                               Bytes r{0};
                               put32(r, 0x033E0F0Du);
                               r.insert(r.end(), {1, 0, 0});
                               a.regionOverride = r;
                           })),
                 kInvalid, folderOnly, ""});
    t.push_back({"L of 21: empty stream",
                 hand(edit(base,
                           [](auto& a) {
                               Bytes r{0};
                               put32(r, 0x033E0F0Du);
                               put32(r, 10);
                               a.regionOverride = r;
                           })),
                 kDecompress, folderOnly, ""});
    t.push_back(
        {"wrong inner magic", hand(edit(base, [](auto& a) { a.innerMagic = 0x033E0F0Cu; })), kInvalid, folderOnly, ""});
    t.push_back({"unpacked size 0", hand(edit(base, [](auto& a) { a.unpackedSize = 0; })), kInvalid, folderOnly, ""});
    t.push_back({"unpacked size negative", hand(edit(base, [](auto& a) { a.unpackedSize = 0xFFFFFFF0u; })), kInvalid,
                 folderOnly, ""});

    // Inflation: nothing is written.
    const std::uint32_t goodSize = std::uint32_t(goodPayload.size());
    t.push_back({"stream larger than U", hand(edit(base, [goodSize](auto& a) { a.unpackedSize = goodSize - 1; })),
                 kDecompress, folderOnly, ""});
    t.push_back(
        {"wrong Adler-32", hand(edit(base, [](auto& a) { a.breakAdler = true; })), kDecompress, folderOnly, ""});
    t.push_back({"stream cut short", hand(edit(base, [](auto& a) { a.streamCut = 6; })), kDecompress, folderOnly, ""});
    t.push_back({"U larger than the stream's output",
                 hand(edit(base, [goodSize](auto& a) { a.unpackedSize = goodSize + 100; })),
                 "",
                 {"R_N1A2B/", "R_N1A2B/krnln.fnr"},
                 "krnln.fnr"});

    // Entries and the kernel library.
    t.push_back({"KRNLN.FNR is the kernel",
                 hand(withPayload(PayloadBuilder().entry("KRNLN.FNR", kernel()).bytes)),
                 "",
                 {"R_N1A2B/", "R_N1A2B/KRNLN.FNR"},
                 "KRNLN.FNR"});
    t.push_back({"fnr then fne: the later is loaded",
                 hand(withPayload(PayloadBuilder().entry("krnln.fnr", kernel()).entry("krnln.fne", kernel()).bytes)),
                 "",
                 {"R_N1A2B/", "R_N1A2B/krnln.fnr", "R_N1A2B/krnln.fne"},
                 "krnln.fne"});
    t.push_back({"Krnln.Fne then krnln.fnr: the later is loaded",
                 hand(withPayload(PayloadBuilder().entry("Krnln.Fne", kernel()).entry("krnln.fnr", kernel()).bytes)),
                 "",
                 {"R_N1A2B/", "R_N1A2B/Krnln.Fne", "R_N1A2B/krnln.fnr"},
                 "krnln.fnr"});
    t.push_back({"no kernel: every entry is written first",
                 hand(withPayload(PayloadBuilder().entry("a.txt", bytesOf("alpha")).entry("krnln.dll", {}).bytes)),
                 kNoKernel,
                 {"R_N1A2B/", "R_N1A2B/a.txt", "R_N1A2B/krnln.dll"},
                 ""});
    t.push_back({"empty payload", hand(edit(withPayload({}), [](auto& a) { a.unpackedSize = 16; })), kNoKernel,
                 folderOnly, ""});
    t.push_back({"name of 255 bytes is fine",
                 hand(withPayload(
                     PayloadBuilder().entry(std::string(255, 'n'), bytesOf("x")).entry("krnln.fnr", kernel()).bytes)),
                 "",
                 {"R_N1A2B/", "R_N1A2B/" + std::string(255, 'n'), "R_N1A2B/krnln.fnr"},
                 "krnln.fnr"});
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", "../evil", "sub/x", "a\\b", std::string(256, 'n')})
        t.push_back({"entry name '" + bad.substr(0, 12) + "'",
                     hand(withPayload(PayloadBuilder().entry("krnln.fnr", kernel()).entry(bad, bytesOf("evil")).bytes)),
                     kInvalid, folderOnly, ""});
    t.push_back({"entry size past the payload's end",
                 hand(withPayload(PayloadBuilder()
                                      .entry("krnln.fnr", kernel())
                                      .raw(bytesOf(std::string("b.txt\0", 6)))
                                      .raw({9, 0, 0, 0})
                                      .raw(bytesOf("short"))
                                      .bytes)),
                 kInvalid, folderOnly, ""});
    t.push_back({"bytes left after the last entry",
                 hand(withPayload(PayloadBuilder().entry("krnln.fnr", kernel()).raw({1, 2, 3}).bytes)), kInvalid,
                 folderOnly, ""});
    t.push_back(
        {"name without its size at the end",
         hand(withPayload(PayloadBuilder().entry("krnln.fnr", kernel()).raw(bytesOf(std::string("x\0\1\0", 4))).bytes)),
         kInvalid, folderOnly, ""});
    t.push_back({"kernel that refuses 1000",
                 hand(withPayload(PayloadBuilder().entry("krnln.fnr", readBytes(kKernelRefuse)).bytes)),
                 "The interface of kernel library is invalid!",
                 {"R_N1A2B/", "R_N1A2B/krnln.fnr"},
                 "krnln.fnr"});
    t.push_back({"kernel without GetNewSock",
                 hand(withPayload(PayloadBuilder().entry("krnln.fnr", readBytes(kKernelNoExport)).bytes)),
                 "The kernel library is invalid!",
                 {"R_N1A2B/", "R_N1A2B/krnln.fnr"},
                 ""});
    t.push_back({"kernel that is no library",
                 hand(withPayload(PayloadBuilder().entry("krnln.fne", bytesOf("MZ not ELF")).bytes)),
                 "Failed to load kernel library!",
                 {"R_N1A2B/", "R_N1A2B/krnln.fne"},
                 ""});

    // Archives made by the packing tool.
    t.push_back({"zova-pack, folder number",
                 [](const auto& pack) {
                     return pack({"--folder-number", "0x1A2B", "krnln.fnr=" + kKernelOk});
                 },
                 "",
                 {"R_N1A2B/", "R_N1A2B/krnln.fnr"},
                 "krnln.fnr"});
    t.push_back({"zova-pack, folder name, several files",
                 [](const auto& pack) {
                     return pack({"--folder-name", "packed", "--key", "00ff10ee", "readme.txt=" + kProbe,
                                  "KRNLN.FNE=" + kKernelOk});
                 },
                 "",
                 {"packed/", "packed/readme.txt", "packed/KRNLN.FNE"},
                 "KRNLN.FNE"});
    t.push_back({"zova-pack, no kernel",
                 [](const auto& pack) {
                     return pack({"--folder-name", "packed", "a=" + kProbe});
                 },
                 kNoKernel,
                 {"packed/", "packed/a"},
                 ""});
    return t;
}

}  // namespace zova::launcher::test

// The launcher run as a separate process on images made of the bare launcher with an
// archive appended: archives written here byte by byte (independently of the packing
// code) and archives made by zova-pack. Each run gets a fresh temporary directory, and
// the test compares everything that exists in it afterwards.
#include "launcher_harness.h"

namespace zova::launcher::test {
namespace {

TEST_F(LauncherTest, StartUpTable)
{
    int index = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(base);
        fs::create_directory(base);
        chmod(base.c_str(), 0700);
        std::remove(record.c_str());

        auto pack = [&](std::vector<std::string> args) {
            const std::string out = side + "/packed" + std::to_string(index);
            args.insert(args.begin(), {kPack, "-o", out, kLauncher});
            const Result r = run(args, baseEnvironment());
            EXPECT_EQ(r.exitCode, 0) << r.err;
            return readBytes(out);
        };
        const std::string path = writeImage(c.file(pack), "case" + std::to_string(index++));
        const Result r = c.viaProbe ? run({kProbe, path}, environment()) : run({path, "one", "two"}, environment());

        if (c.message.empty()) {
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, c.message + "\n");
        }
        EXPECT_EQ(listing(), c.expectedFiles);
        EXPECT_TRUE(listing(spare).empty());

        std::vector<std::string> expectedRecord;
        if (!c.loaded.empty()) {
            expectedRecord.push_back("sock 1000 " + c.loaded);
            if (c.message.empty())
                expectedRecord.push_back(entryLine(3, c.loaded));
        }
        EXPECT_EQ(recordLines(), expectedRecord);
    }
}

// The extracted file holds exactly the entry's bytes, and the folder is private.
TEST_F(LauncherTest, ExtractsExactBytesIntoPrivateFolder)
{
    PayloadBuilder payload;
    Bytes binary;
    for (int i = 0; i < 70000; ++i)
        binary.push_back(std::uint8_t(i * 7 + (i >> 9)));
    payload.entry("data.bin", binary).entry("empty", {}).entry("krnln.fnr", kernel());
    HandArchive a = withPayload(payload.bytes);
    a.folderName = "rt";
    const std::string path = writeImage(image(a));
    chmod(base.c_str(), 0755);
    ASSERT_EQ(run({path}, environment()).exitCode, 0);

    EXPECT_EQ(readBytes(base + "/rt/data.bin"), binary);
    EXPECT_EQ(fs::file_size(base + "/rt/empty"), 0u);
    EXPECT_EQ(readBytes(base + "/rt/krnln.fnr"), kernel());
    struct stat st {};
    ASSERT_EQ(lstat((base + "/rt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());

    // A second start reuses the folder and leaves nothing behind but the same files.
    ASSERT_EQ(run({path}, environment()).exitCode, 0);
    EXPECT_EQ(listing(), (std::set<std::string>{"rt/", "rt/data.bin", "rt/empty", "rt/krnln.fnr"}));
}

// A link planted at an entry's path is replaced by a file; its target keeps its bytes.
TEST_F(LauncherTest, EntryPathLinkIsNotFollowed)
{
    HandArchive a =
        withPayload(PayloadBuilder().entry("data.txt", bytesOf("from the archive")).entry("krnln.fnr", kernel()).bytes);
    a.folderName = "rt";
    const std::string path = writeImage(image(a));
    const std::string victim = side + "/victim.txt";
    writeBytes(victim, bytesOf("precious"));
    fs::create_directory(base + "/rt");
    chmod((base + "/rt").c_str(), 0700);
    fs::create_symlink(victim, base + "/rt/data.txt");
    fs::create_symlink(side + "/elsewhere.so", base + "/rt/krnln.fnr");  // dangling

    ASSERT_EQ(run({path}, environment()).exitCode, 0);
    EXPECT_EQ(readText(victim), "precious");
    EXPECT_FALSE(fs::exists(side + "/elsewhere.so"));
    EXPECT_FALSE(fs::is_symlink(base + "/rt/data.txt"));
    EXPECT_EQ(readText(base + "/rt/data.txt"), "from the archive");
    EXPECT_EQ(recordLines().size(), 2u);
}

// Files are replaced by a new file, never rewritten in place: another name for the old
// file (as a running copy's mapping would be) keeps the old bytes.
TEST_F(LauncherTest, ReplacesFilesInsteadOfRewritingThem)
{
    HandArchive a = withPayload(PayloadBuilder().entry("krnln.fnr", kernel()).bytes);
    a.folderName = "rt";
    const std::string path = writeImage(image(a));
    fs::create_directory(base + "/rt");
    chmod((base + "/rt").c_str(), 0700);
    writeBytes(base + "/rt/krnln.fnr", bytesOf("the copy a running program has mapped"));
    ASSERT_EQ(link((base + "/rt/krnln.fnr").c_str(), (side + "/old").c_str()), 0);

    ASSERT_EQ(run({path}, environment()).exitCode, 0);
    EXPECT_EQ(readText(side + "/old"), "the copy a running program has mapped");
    EXPECT_EQ(readBytes(base + "/rt/krnln.fnr"), kernel());
}

// A later start leaves a file that holds exactly its entry's bytes, as the launcher made
// it, alone: the same file with the same times, its access time included. Anything else at
// an entry's name is replaced as a missing file is: other bytes of the same size, a file
// cut short or longer, the right bytes under a second name, in a file that is not runnable,
// that the group may write or that is another user's, behind a link, a pipe. A folder
// there is skipped, as before. The other entries' files stay as they were.
TEST_F(LauncherTest, OnlyWhatChangedIsWrittenAgain)
{
    Bytes data(2500000);  // files are read in pieces of 1 MiB: a change can lie past the first
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 13 + (i >> 11));
    const std::map<std::string, Bytes> entries = {
        {"krnln.fnr", kernel()}, {"data.bin", data}, {"note.txt", bytesOf("note")}};
    HandArchive a = withPayload(PayloadBuilder()
                                    .entry("krnln.fnr", entries.at("krnln.fnr"))
                                    .entry("data.bin", data)
                                    .entry("note.txt", entries.at("note.txt"))
                                    .bytes);
    a.folderName = "rt";
    const std::string path = writeImage(image(a));
    const std::string folder = base + "/rt";
    const std::string other = side + "/other";  // outside the folder

    auto flipByte = [](const std::string& at, off_t position) {
        const int fd = open(at.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::uint8_t byte = 0;
        ASSERT_EQ(pread(fd, &byte, 1, position), 1);
        byte ^= 0x01;
        ASSERT_EQ(pwrite(fd, &byte, 1, position), 1);
        close(fd);
    };
    enum Outcome { Kept, Replaced, Skipped };
    struct Change {
        const char* what;
        std::string entry;  // the one changed ("" for none)
        std::function<void(const std::string& at)> make;
        Outcome outcome;
        bool needsRoot = false;
    };
    const Change changes[] = {
        {"nothing changed", "", [](const std::string&) {}, Kept},
        {"a byte in the middle, same size", "data.bin", [&](const std::string& at) { flipByte(at, 1500001); },
         Replaced},
        {"the last byte, same size", "data.bin", [&](const std::string& at) { flipByte(at, off_t(data.size() - 1)); },
         Replaced},
        {"the kernel library, same size", "krnln.fnr",
         [&](const std::string& at) { flipByte(at, off_t(kernel().size() / 2)); }, Replaced},
        {"cut short by a byte", "data.bin",
         [&](const std::string& at) { ASSERT_EQ(truncate(at.c_str(), off_t(data.size() - 1)), 0); }, Replaced},
        {"emptied", "note.txt", [](const std::string& at) { ASSERT_EQ(truncate(at.c_str(), 0), 0); }, Replaced},
        {"a byte longer", "data.bin",
         [&](const std::string& at) { ASSERT_EQ(truncate(at.c_str(), off_t(data.size() + 1)), 0); }, Replaced},
        {"missing", "data.bin", [](const std::string& at) { ASSERT_EQ(unlink(at.c_str()), 0); }, Replaced},
        {"the right bytes under a second name", "data.bin",
         [&](const std::string& at) { ASSERT_EQ(link(at.c_str(), other.c_str()), 0); }, Replaced},
        {"the right bytes, not runnable", "data.bin",
         [](const std::string& at) { ASSERT_EQ(chmod(at.c_str(), 0600), 0); }, Replaced},
        {"the right bytes, the group may write", "data.bin",
         [](const std::string& at) { ASSERT_EQ(chmod(at.c_str(), 0720), 0); }, Replaced},
        {"the right bytes, another user's", "data.bin",
         [](const std::string& at) { ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0); }, Replaced, true},
        {"a link to a file of the right bytes", "data.bin",
         [&](const std::string& at) {
             ASSERT_EQ(rename(at.c_str(), other.c_str()), 0);
             ASSERT_EQ(symlink(other.c_str(), at.c_str()), 0);
         },
         Replaced},
        {"a named pipe", "note.txt",
         [](const std::string& at) {
             ASSERT_EQ(unlink(at.c_str()), 0);
             ASSERT_EQ(mkfifo(at.c_str(), 0700), 0);
         },
         Replaced},
        {"a folder", "note.txt",
         [](const std::string& at) {
             ASSERT_EQ(unlink(at.c_str()), 0);
             ASSERT_EQ(mkdir(at.c_str(), 0700), 0);
         },
         Skipped},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        if (change.needsRoot && geteuid() != 0)
            continue;
        fs::remove_all(base);
        fs::create_directory(base);
        chmod(base.c_str(), 0700);
        std::remove(other.c_str());
        ASSERT_EQ(run({path}, environment()).exitCode, 0);
        // Times long past, so that a file written again, or read, shows.
        const struct timespec past[2] = {{978307200, 0}, {978307200, 0}};
        std::map<std::string, struct stat> before;
        for (const auto& [name, bytes] : entries) {
            ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/" + name).c_str(), past, 0), 0);
            ASSERT_EQ(lstat((folder + "/" + name).c_str(), &before[name]), 0);
        }
        if (!change.entry.empty())
            change.make(folder + "/" + change.entry);
        struct stat outsideBefore {};
        const bool hasOutside = lstat(other.c_str(), &outsideBefore) == 0;
        std::remove(record.c_str());

        const Result r = run({path}, environment());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(recordLines(), (std::vector<std::string>{"sock 1000 krnln.fnr", entryLine(1, "krnln.fnr")}));
        for (const auto& [name, bytes] : entries) {
            SCOPED_TRACE(name);
            const std::string at = folder + "/" + name;
            struct stat now {};
            ASSERT_EQ(lstat(at.c_str(), &now), 0);
            const Outcome outcome = name == change.entry ? change.outcome : Kept;
            if (outcome == Skipped) {
                EXPECT_TRUE(S_ISDIR(now.st_mode));
                continue;
            }
            ASSERT_TRUE(S_ISREG(now.st_mode));
            EXPECT_EQ(readBytes(at), bytes);
            EXPECT_EQ(now.st_mode & 07777, 0700u);
            EXPECT_EQ(now.st_uid, geteuid());
            EXPECT_EQ(now.st_nlink, 1u);
            const bool same = now.st_ino == before[name].st_ino && now.st_mtim.tv_sec == past[1].tv_sec;
            EXPECT_EQ(same, outcome == Kept);
            // (Loading the kernel library reads it, and marks it read.)
            if (outcome == Kept && name != "krnln.fnr") {
                EXPECT_EQ(now.st_atim.tv_sec, past[0].tv_sec) << "compared in a way that marks it read";
            }
        }
        // What lay outside the folder is as it was.
        if (hasOutside) {
            struct stat outsideNow {};
            ASSERT_EQ(lstat(other.c_str(), &outsideNow), 0);
            EXPECT_EQ(outsideNow.st_ino, outsideBefore.st_ino);
            EXPECT_EQ(outsideNow.st_mtim.tv_sec, outsideBefore.st_mtim.tv_sec);
            EXPECT_EQ(readBytes(other), data);
        }
        std::set<std::string> expected = {"rt/", "rt/krnln.fnr", "rt/data.bin", "rt/note.txt"};
        if (change.outcome == Skipped) {
            expected.erase("rt/" + change.entry);
            expected.insert("rt/" + change.entry + "/");
        }
        EXPECT_EQ(listing(), expected);
    }
}

// An entry named twice: the later one's bytes are in the file, at the first start and at
// every one after.
TEST_F(LauncherTest, EntryNamedTwiceEndsAsTheLaterOne)
{
    HandArchive a = withPayload(PayloadBuilder()
                                    .entry("a.txt", bytesOf("earlier"))
                                    .entry("krnln.fnr", kernel())
                                    .entry("a.txt", bytesOf("later!!"))
                                    .bytes);
    a.folderName = "rt";
    const std::string path = writeImage(image(a));
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_EQ(run({path}, environment()).exitCode, 0);
        EXPECT_EQ(readText(base + "/rt/a.txt"), "later!!");
    }
}

// An entry whose path is taken by a folder cannot be written: it is skipped silently and
// start-up goes on with the kernel library.
TEST_F(LauncherTest, EntryThatCannotBeWrittenIsSkipped)
{
    HandArchive a = withPayload(PayloadBuilder().entry("busy", bytesOf("x")).entry("krnln.fnr", kernel()).bytes);
    a.folderName = "rt";
    const std::string path = writeImage(image(a));
    fs::create_directories(base + "/rt/busy/inner");
    chmod((base + "/rt").c_str(), 0700);
    const Result r = run({path}, environment());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(listing(), (std::set<std::string>{"rt/", "rt/busy/", "rt/busy/inner/", "rt/krnln.fnr"}));
}

// The libraries the kernel library needs are loaded on the main thread while the archive
// is unpacked, before the kernel library; one that is missing changes nothing, and when
// unpacking fails its message still comes.
TEST_F(LauncherTest, NeededLibrariesLoadOnTheMainThreadBesideUnpacking)
{
    PayloadBuilder payload;
    payload.entry("big.dat", Bytes(1 << 20, 0x3C)).entry("krnln.fnr", kernel());
    HandArchive a = withPayload(payload.bytes);
    a.folderName = "rt";
    const std::string path = writeImage(launcherWith(a.tail(), kLauncherWithNeeded));
    const Result r = run({path}, environment());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(recordLines(), (std::vector<std::string>{"needed 1", "sock 1000 krnln.fnr", entryLine(1, "krnln.fnr")}));
    EXPECT_EQ(readBytes(base + "/rt/big.dat"), Bytes(1 << 20, 0x3C));

    HandArchive broken = a;
    broken.innerMagic = 0x033E0F0Eu;
    const std::string brokenPath = writeImage(launcherWith(broken.tail(), kLauncherWithNeeded), "broken");
    const Result failed = run({brokenPath}, environment());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err, "Invalid data in the file!\n");
}

TEST_F(LauncherTest, TwentyCopiesAtOnce)
{
    HandArchive a =
        withPayload(PayloadBuilder().entry("krnln.fnr", kernel()).entry("big.dat", Bytes(3 << 20, 0x5A)).bytes);
    const std::string path = writeImage(image(a));
    std::vector<pid_t> pids;
    const std::vector<std::string> env = environment();
    for (int i = 0; i < 20; ++i)
        pids.push_back(spawn({path, std::to_string(i)}, env, -1));
    for (pid_t pid : pids) {
        ASSERT_GT(pid, 0);
        EXPECT_EQ(waitFor(pid), 0);
    }
    const auto lines = recordLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), entryLine(2, "krnln.fnr")), 20);
    EXPECT_EQ(listing(), (std::set<std::string>{"R_N1A2B/", "R_N1A2B/krnln.fnr", "R_N1A2B/big.dat"}));
    EXPECT_EQ(fs::file_size(base + "/R_N1A2B/big.dat"), std::uintmax_t(3 << 20));
}

// With a display, the message also goes to a dialog tool, as one argument.
TEST_F(LauncherTest, MessageBoxThroughDialogTool)
{
    const std::string bin = side + "/bin";
    fs::create_directory(bin);
    const std::string args = side + "/dialog-args";
    std::ofstream(bin + "/zenity") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" << args << "'\n";
    chmod((bin + "/zenity").c_str(), 0755);

    HandArchive a = withPayload(PayloadBuilder().entry("krnln.fnr", kernel()).bytes);
    a.trailerMagic = 1;
    const std::string path = writeImage(image(a));

    std::vector<std::string> env;
    for (const std::string& e : environment())
        if (e.rfind("PATH=", 0) != 0)
            env.push_back(e);
    env.push_back("PATH=" + bin);
    const Result silent = run({path}, env);
    EXPECT_EQ(silent.err, "Invalid data in the file!\n");
    EXPECT_FALSE(fs::exists(args));

    // A display but no dialog tool: standard error alone, nothing waits.
    std::vector<std::string> noTool = env;
    noTool.back() = "PATH=" + side + "/no-tools";
    noTool.push_back("DISPLAY=:97");
    const Result plain = run({path}, noTool);
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_EQ(plain.err, "Invalid data in the file!\n");

    env.push_back("DISPLAY=:97");
    const Result shown = run({path}, env);
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_EQ(shown.err, "Invalid data in the file!\n");
    EXPECT_EQ(readText(args), "--error|--no-markup|--title=Error|--text|Invalid data in the file!|");
}

// The own file: missing, or not readable as a file (a folder opens but cannot be read).
TEST_F(LauncherTest, OwnFileProblems)
{
    const Result missing = run({kProbe, side + "/no-such-file"}, environment());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Can't open file!\n");

    const Result folder = run({kProbe, side}, environment());
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_EQ(folder.err, "Failed to read data from the file!\n");
    EXPECT_TRUE(listing().empty());
}

// An unpacked size the process cannot reserve (address space limited to 1 GiB).
TEST_F(LauncherTest, UnpackedSizeBeyondMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
    HandArchive a = withPayload(PayloadBuilder().entry("krnln.fnr", kernel()).bytes);
    a.unpackedSize = 0x7FFFFFF0u;
    const std::string path = writeImage(image(a));
    const Result r = run({"/bin/sh", "-c", "ulimit -v 1048576 && exec \"$0\"", path}, environment());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Insufficient memory!\n");
    EXPECT_EQ(listing(), (std::set<std::string>{"R_N1A2B/"}));
#endif
}

}  // namespace
}  // namespace zova::launcher::test

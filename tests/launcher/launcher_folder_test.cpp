// Where the launcher puts its extraction folder and what it leaves there: the choice among
// XDG_RUNTIME_DIR, TMPDIR and /tmp, names of the user's own in directories that others may
// write to, folders planted by others or on file systems that may not run programs, and
// partial files of starts that were cut short.
#include "launcher_harness.h"

#include <signal.h>
#include <sys/file.h>

namespace zova::launcher::test {
namespace {

std::string uidSuffix() { return "-" + std::to_string(geteuid()); }

// A name of this test run's own, for folders the launcher may look for in /tmp.
std::string uniqueFolderName() { return "zova-launcher-test-" + std::to_string(getpid()); }

class LauncherFolderTest : public LauncherTest {
protected:
    std::string imageWithFolder(const std::string& folderName, const PayloadBuilder& payload)
    {
        HandArchive a = withPayload(payload.bytes);
        a.folderName = folderName;
        return writeImage(image(a));
    }
};

// Every kernel library the launcher extracted under dir, as paths relative to it.
std::set<std::string> extractedKernels(const std::string& dir)
{
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        if (it->path().filename() == "krnln.fnr" && !it->is_symlink())
            out.insert(it->path().lexically_relative(dir).string());
    return out;
}

struct stat statOf(const std::string& path)
{
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

TEST_F(LauncherFolderTest, TemporaryDirectoryChoice)
{
    const std::string path = imageWithFolder("rt", PayloadBuilder().entry("krnln.fnr", kernel()));
    const std::string shared = root + "/shared";
    const std::string groupWritable = root + "/group";
    const std::string missing = root + "/missing";
    const std::string plainFile = side + "/plain";
    writeBytes(plainFile, bytesOf("not a folder"));

    struct Choice {
        const char* name;
        std::string runtimeDir, tmpDir;
        std::string folder;  // where the kernel library must be extracted, relative to root
    };
    const Choice choices[] = {
        {"XDG_RUNTIME_DIR first", base, spare, "base/rt"},
        {"no XDG_RUNTIME_DIR: TMPDIR", "", spare, "spare/rt"},
        {"XDG_RUNTIME_DIR missing: TMPDIR", missing, spare, "spare/rt"},
        {"XDG_RUNTIME_DIR a plain file: TMPDIR", plainFile, spare, "spare/rt"},
        {"TMPDIR with trailing separators", "", spare + "//", "spare/rt"},
        {"shared TMPDIR: a name of the user's own", "", shared, "shared/rt" + uidSuffix()},
        {"TMPDIR the group may write to: a name of the user's own", "", groupWritable, "group/rt" + uidSuffix()},
        {"shared XDG_RUNTIME_DIR too", shared, spare, "shared/rt" + uidSuffix()},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name);
        for (const std::string& dir : {base, spare, shared, groupWritable})
            fs::remove_all(dir);
        fs::create_directory(base);
        fs::create_directory(spare);
        fs::create_directory(shared);
        fs::create_directory(groupWritable);
        chmod(base.c_str(), 0700);
        chmod(spare.c_str(), 0700);
        chmod(shared.c_str(), 01777);
        chmod(groupWritable.c_str(), 0770);
        std::remove(record.c_str());

        const Result r = run({path}, environment(c.runtimeDir, c.tmpDir));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(recordLines(), (std::vector<std::string>{"sock 1000 krnln.fnr", entryLine(1, "krnln.fnr")}));
        // Exactly one folder was made, where expected, private to the user.
        EXPECT_EQ(extractedKernels(root), (std::set<std::string>{c.folder + "/krnln.fnr"}));
        const struct stat st = statOf(root + "/" + c.folder);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_FALSE(fs::exists(missing));
    }
}

// What others planted where the extraction folder goes is left alone: the next directory
// is used, and only when none is usable does the start fail.
TEST_F(LauncherFolderTest, PlantedFoldersAreSkipped)
{
    const std::string name = uniqueFolderName();
    const std::string path = imageWithFolder(name, PayloadBuilder().entry("krnln.fnr", kernel()));
    const std::string victim = side + "/victim";
    const std::string folder = base + "/" + name;

    struct Plant {
        const char* name;
        std::function<void()> make;
        bool needsRoot;
    };
    const Plant plants[] = {
        {"owned by someone else",
         [&] {
             fs::create_directory(folder);
             chmod(folder.c_str(), 0700);
             ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
         },
         true},
        {"group may enter",
         [&] {
             fs::create_directory(folder);
             chmod(folder.c_str(), 0750);
         },
         false},
        {"others may write",
         [&] {
             fs::create_directory(folder);
             chmod(folder.c_str(), 0703);
         },
         false},
        {"link to a private folder",
         [&] {
             fs::create_directory(victim);
             chmod(victim.c_str(), 0700);
             fs::create_directory_symlink(victim, folder);
         },
         false},
        {"a plain file", [&] { writeBytes(folder, bytesOf("not a folder")); }, false},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.name);
        if (plant.needsRoot && geteuid() != 0)
            continue;
        for (const std::string& dir : {base, spare, victim})
            fs::remove_all(dir);
        fs::create_directory(base);
        fs::create_directory(spare);
        chmod(spare.c_str(), 0700);
        std::remove(record.c_str());
        plant.make();
        const auto before = listing();
        const Result r = run({path}, environment());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(listing(), before);
        EXPECT_FALSE(fs::exists(victim + "/krnln.fnr"));
        EXPECT_EQ(listing(spare), (std::set<std::string>{name + "/", name + "/krnln.fnr"}));
    }

    // Taken in every directory (base keeps the last plant), /tmp included: the start fails
    // and changes nothing.
    fs::remove_all(spare);
    fs::create_directory(spare);
    std::remove(record.c_str());
    for (const std::string& taken : {spare + "/" + name, "/tmp/" + name, "/tmp/" + name + uidSuffix()}) {
        outside.push_back(taken);
        writeBytes(taken, bytesOf("taken"));
    }
    const auto before = listing(root);
    const Result r = run({path}, environment());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Can't retrieve the temporary directory!\n");
    EXPECT_EQ(listing(root), before);
    EXPECT_EQ(readText("/tmp/" + name + uidSuffix()), "taken");
}

// Two users share one directory: each gets a folder of their own, and one user's folders
// cannot keep the other out.
TEST_F(LauncherFolderTest, SharedDirectoryForSeveralUsers)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to start the launcher as user 65534 with setpriv";
    const std::string setpriv = "/usr/bin/setpriv";
    if (access(setpriv.c_str(), X_OK) != 0)
        GTEST_SKIP() << "needs " << setpriv;
    const std::vector<std::string> asNobody = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    auto nobody = [&](std::vector<std::string> args) {
        args.insert(args.begin(), asNobody.begin(), asNobody.end());
        return args;
    };

    const std::string name = "zovazedador-9.9";
    const std::string path = imageWithFolder(name, PayloadBuilder().entry("krnln.fnr", kernel()));
    chmod(root.c_str(), 0711);
    chmod(side.c_str(), 0711);
    writeBytes(record, {}, 0666);
    const std::string shared = root + "/shared";
    fs::create_directory(shared);
    chmod(shared.c_str(), 01777);

    // The shared directory comes first; spare (root's own) is there so that a wrong choice
    // shows here instead of in /tmp.
    const Result first = run(nobody({path}), environment(shared, spare));
    EXPECT_EQ(first.exitCode, 0) << first.err;
    const Result second = run({path}, environment(shared, spare));
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(listing(spare).empty());
    const auto lines = recordLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), entryLine(1, "krnln.fnr")), 2);
    EXPECT_EQ(listing(shared), (std::set<std::string>{name + "-65534/", name + "-65534/krnln.fnr", name + "-0/",
                                                      name + "-0/krnln.fnr"}));
    EXPECT_EQ(statOf(shared + "/" + name + "-65534").st_uid, 65534u);
    EXPECT_EQ(statOf(shared + "/" + name + "-0").st_uid, 0u);
    EXPECT_EQ(statOf(shared + "/" + name + "-0").st_mode & 07777, 0700u);

    // The other user takes both names first; the next directory serves.
    const std::string squatted = root + "/squatted";
    fs::create_directory(squatted);
    chmod(squatted.c_str(), 01777);
    for (const std::string& taken : {name, name + "-0"})
        ASSERT_EQ(run(nobody({"/bin/mkdir", "-m", "700", squatted + "/" + taken}), baseEnvironment()).exitCode, 0);
    const Result third = run({path}, environment(squatted, spare));
    EXPECT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(listing(squatted), (std::set<std::string>{name + "/", name + "-0/"}));
    EXPECT_EQ(statOf(squatted + "/" + name + "-0").st_uid, 65534u);
    EXPECT_EQ(listing(spare), (std::set<std::string>{name + "/", name + "/krnln.fnr"}));
}

pid_t deadProcess()
{
    const pid_t pid = spawn({"/bin/true"}, baseEnvironment(), -1);
    waitFor(pid);
    return pid;
}

// Opening the folder removes the partial files of starts that no longer run, and nothing
// else: not one whose writer runs (it may not hold its lock yet), not one that a process
// holds locked (a writer whose pid means nothing here, from another pid namespace), not
// anything that is not a plain partial file.
TEST_F(LauncherFolderTest, StalePartialFilesAreRemoved)
{
    const std::string path = imageWithFolder("rt", PayloadBuilder().entry("krnln.fnr", kernel()));
    const std::string folder = base + "/rt";
    fs::create_directory(folder);
    chmod(folder.c_str(), 0700);
    const std::string dead = std::to_string(deadProcess());
    const std::string self = std::to_string(getpid());
    const std::string victim = side + "/victim";
    writeBytes(victim, bytesOf("precious"));

    const std::vector<std::string> stale = {".new-" + dead + "-0", ".new-" + dead + "-123"};
    const std::vector<std::string> kept = {".new-" + self + "-0",
                                           ".new-" + dead + "-7",
                                           ".new-" + dead + "-",
                                           ".new-" + dead,
                                           ".new--1",
                                           ".new-0-1",
                                           ".new-" + dead + "-1x",
                                           "x.new-" + dead + "-1",
                                           ".new-99999999999-1",
                                           ".new-" + dead + "-1-2"};
    for (const std::string& file : stale)
        writeBytes(folder + "/" + file, Bytes(65536, 0xEE));
    for (const std::string& file : kept)
        writeBytes(folder + "/" + file, bytesOf("partial"));
    fs::create_directory(folder + "/.new-" + dead + "-8");
    fs::create_symlink(victim, folder + "/.new-" + dead + "-9");
    const int locked = open((folder + "/.new-" + dead + "-7").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    ASSERT_EQ(flock(locked, LOCK_EX), 0);

    const Result r = run({path}, environment());
    close(locked);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> expected = {"rt/", "rt/krnln.fnr", "rt/.new-" + dead + "-8/", "rt/.new-" + dead + "-9@"};
    for (const std::string& file : kept)
        expected.insert("rt/" + file);
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(readText(victim), "precious");
}

// Starts killed while writing (by the file size limit, in the middle of the large entry)
// leave no partial file, and the next start completes the folder.
TEST_F(LauncherFolderTest, InterruptedStartsLeaveNoPartialFiles)
{
    Bytes big(8 << 20);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = std::uint8_t(i * 31 + (i >> 12));
    const std::string path = imageWithFolder("rt", PayloadBuilder().entry("krnln.fnr", kernel()).entry("big.dat", big));
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE(start);
        const Result r = run({"/bin/sh", "-c", "ulimit -c 0 && ulimit -f 2048 && exec \"$0\"", path}, environment());
        ASSERT_EQ(r.exitCode, 128 + SIGXFSZ) << r.err;
        EXPECT_EQ(listing(), (std::set<std::string>{"rt/", "rt/krnln.fnr"}));
    }
    EXPECT_TRUE(recordLines().empty());

    const Result r = run({path}, environment());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(listing(), (std::set<std::string>{"rt/", "rt/krnln.fnr", "rt/big.dat"}));
    EXPECT_EQ(readBytes(base + "/rt/big.dat"), big);
}

// A directory on a file system mounted noexec (a tmpfs in a mount namespace of the test's
// own) is passed over; when there is no other, the message says where the folder was.
TEST_F(LauncherFolderTest, FolderThatMayNotRunPrograms)
{
    const Result probe = run({"/usr/bin/unshare", "-rm", "/bin/true"}, baseEnvironment());
    if (probe.exitCode != 0)
        GTEST_SKIP() << "cannot make a mount namespace with unshare -rm: " << probe.err;
    const std::string name = uniqueFolderName();
    const std::string path = imageWithFolder(name, PayloadBuilder().entry("krnln.fnr", kernel()));
    const std::string noexec = root + "/noexec";
    fs::create_directory(noexec);
    auto inNoexecMount = [&](const std::string& program) {
        return std::vector<std::string>{"/usr/bin/unshare",
                                        "-rm",
                                        "/bin/sh",
                                        "-c",
                                        "mount -t tmpfs -o noexec,mode=0700 none \"$1\" && exec \"$0\"",
                                        program,
                                        noexec};
    };

    const Result passedOver = run(inNoexecMount(path), environment(noexec, spare));
    EXPECT_EQ(passedOver.exitCode, 0) << passedOver.err;
    EXPECT_EQ(recordLines(), (std::vector<std::string>{"sock 1000 krnln.fnr", entryLine(1, "krnln.fnr")}));
    EXPECT_EQ(listing(spare), (std::set<std::string>{name + "/", name + "/krnln.fnr"}));

    // Nowhere else: XDG_RUNTIME_DIR and TMPDIR both noexec, the names in /tmp taken.
    std::remove(record.c_str());
    for (const std::string& taken : {"/tmp/" + name, "/tmp/" + name + "-0", "/tmp/" + name + uidSuffix()}) {
        outside.push_back(taken);
        writeBytes(taken, bytesOf("taken"));
    }
    const Result refused = run(inNoexecMount(path), environment(noexec, noexec));
    EXPECT_EQ(refused.exitCode, 1);
    const std::string head = "Failed to load kernel library!\n\n";
    EXPECT_EQ(refused.err.substr(0, head.size()), head) << refused.err;
    EXPECT_NE(refused.err.find("\n" + noexec + "/" + name + "/\n"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("must allow running programs"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(record));
}

}  // namespace
}  // namespace zova::launcher::test

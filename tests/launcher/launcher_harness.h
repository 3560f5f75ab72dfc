// What the launcher tests share: an independent writer of the archive format, running
// the launcher as a separate process, and a fixture with fresh temporary directories.
#pragma once

#include "launcher/program_block.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace zova::launcher::test {

inline const std::string kLauncher = ZOVA_LAUNCHER;
inline const std::string kProbe = ZOVA_LAUNCHER_PROBE;
inline const std::string kLauncherWithNeeded = ZOVA_LAUNCHER_WITH_NEEDED;
inline const std::string kPack = ZOVA_PACK;
inline const std::string kKernelOk = TEST_KERNEL_OK;
inline const std::string kKernelRefuse = TEST_KERNEL_REFUSE;
inline const std::string kKernelNoExport = TEST_KERNEL_NO_EXPORT;

inline Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string readText(const std::string& path)
{
    const Bytes b = readBytes(path);
    return std::string(b.begin(), b.end());
}

inline void writeBytes(const std::string& path, const Bytes& bytes, mode_t mode = 0644)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    chmod(path.c_str(), mode);
}

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline void put32(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// --- An independent writer of the format ---

struct PayloadBuilder {
    Bytes bytes;
    PayloadBuilder& entry(const std::string& name, const Bytes& content)
    {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        put32(bytes, std::uint32_t(content.size()));
        bytes.insert(bytes.end(), content.begin(), content.end());
        return *this;
    }
    PayloadBuilder& raw(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

struct HandArchive {
    std::uint32_t archiveMagic = 0x829AB7A5u;
    std::uint32_t folderNumber = 0x1A2B;
    std::uint8_t key[4] = {0x3C, 0xA5, 0x5A, 0xC3};
    std::string folderName;
    bool omitFolderNul = false;       // the scrambled region then holds no NUL at all
    std::uint32_t innerMagic = 0x033E0F0Du;
    std::optional<std::uint32_t> unpackedSize;  // default: the payload's size
    Bytes payload;
    int streamCut = 0;                 // bytes dropped from the end of the zlib stream
    bool breakAdler = false;
    std::uint32_t trailerMagic = 0x829AB7A5u;
    std::optional<std::uint32_t> trailerLength;  // default: the archive's length
    std::optional<Bytes> regionOverride;         // the whole unscrambled region, as given

    Bytes region() const
    {
        if (regionOverride)
            return *regionOverride;
        Bytes r(folderName.begin(), folderName.end());
        if (!omitFolderNul)
            r.push_back(0);
        put32(r, innerMagic);
        put32(r, unpackedSize.value_or(std::uint32_t(payload.size())));
        uLongf n = compressBound(uLong(payload.size()));
        Bytes stream(n);
        compress2(stream.data(), &n, payload.data(), uLong(payload.size()), 6);
        stream.resize(n - std::size_t(streamCut));
        if (breakAdler)
            stream.back() ^= 0x01;
        r.insert(r.end(), stream.begin(), stream.end());
        return r;
    }

    // The archive followed by the trailer.
    Bytes tail() const
    {
        Bytes out;
        put32(out, archiveMagic);
        put32(out, folderNumber);
        out.insert(out.end(), key, key + 4);
        Bytes r = region();
        for (std::size_t k = 0; k < r.size(); ++k)
            r[k] ^= key[(k + 1) % 4];
        out.insert(out.end(), r.begin(), r.end());
        const std::uint32_t length = trailerLength.value_or(std::uint32_t(out.size()));
        put32(out, length);
        put32(out, trailerMagic);
        return out;
    }
};

inline Bytes launcherWith(const Bytes& tail, const std::string& launcher = kLauncher)
{
    Bytes image = readBytes(launcher);
    image.insert(image.end(), tail.begin(), tail.end());
    return image;
}

// --- Running ---

struct Result {
    int exitCode = -1;
    std::string err;
};

inline std::vector<std::string> baseEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XDG_RUNTIME_DIR" || name == "TMPDIR" ||
            name == "ZOVA_TEST_KERNEL_RECORD")
            continue;
        env.push_back(entry);
    }
    return env;
}

inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int errFd)
{
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    // Every signal with its default action, whatever the test runner ignores: some tests
    // end the launcher by one.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

inline int waitFor(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline Result run(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = spawn(args, env, pipeFds[1]);
    close(pipeFds[1]);
    Result result;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.err.append(buffer, std::size_t(n));
    close(pipeFds[0]);
    if (pid > 0)
        result.exitCode = waitFor(pid);
    return result;
}

// A scratch area: `base` is the launcher's first choice of temporary directory
// (XDG_RUNTIME_DIR) and `spare` its second (TMPDIR), so that nothing lands in /tmp;
// `side` holds the images, the kernel record and anything the launcher must not touch.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zova-launcher-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        base = root + "/base";
        spare = root + "/spare";
        side = root + "/side";
        fs::create_directory(base);
        fs::create_directory(spare);
        fs::create_directory(side);
        chmod(base.c_str(), 0700);
        chmod(spare.c_str(), 0700);
        record = side + "/record.txt";
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        for (const std::string& path : outside)
            fs::remove_all(path, ignored);
    }

    // XDG_RUNTIME_DIR and TMPDIR as given ("" leaves the variable unset).
    std::vector<std::string> environment(const std::string& runtimeDir, const std::string& tmpDir) const
    {
        std::vector<std::string> env = baseEnvironment();
        if (!runtimeDir.empty())
            env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
        if (!tmpDir.empty())
            env.push_back("TMPDIR=" + tmpDir);
        env.push_back("ZOVA_TEST_KERNEL_RECORD=" + record);
        return env;
    }
    std::vector<std::string> environment() const { return environment(base, spare); }

    std::string writeImage(const Bytes& image, const std::string& name = "image")
    {
        const std::string path = side + "/" + name;
        writeBytes(path, image, 0755);
        return path;
    }

    // Everything under dir: "dir/" for folders, "dir/file" for files, "name@" for links.
    std::set<std::string> listing(const std::string& dir) const
    {
        std::set<std::string> out;
        for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
            std::string rel = it->path().lexically_relative(dir).string();
            if (it->is_symlink())
                rel += "@";
            else if (it->is_directory())
                rel += "/";
            out.insert(rel);
        }
        return out;
    }
    std::set<std::string> listing() const { return listing(base); }

    std::vector<std::string> recordLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(readText(record));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string root, base, spare, side, record;
    std::vector<std::string> outside;  // made outside root by a test, removed afterwards
};

inline std::string entryLine(int argc, const std::string& library)
{
    char text[128];
    std::snprintf(text, sizeof text, "entry %08X %u %d %s", zova::launcher::kProgramBlockMagic,
                  zova::launcher::kProgramBlockVersion, argc, library.c_str());
    return text;
}

inline Bytes kernel() { return readBytes(kKernelOk); }

inline Bytes image(const HandArchive& archive) { return launcherWith(archive.tail()); }

inline HandArchive withPayload(const Bytes& payload)
{
    HandArchive a;
    a.payload = payload;
    return a;
}

}  // namespace zova::launcher::test

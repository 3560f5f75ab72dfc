// What the launcher tests share: an independent writer of the archive format, running
// the launcher as a separate process, and a fixture with fresh temporary directories.
#pragma once

#include "launcher/program_block.h"
#include "launcher_cases.h"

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

namespace zova::launcher::test {

inline const std::string kLauncherWithNeeded = ZOVA_LAUNCHER_WITH_NEEDED;

inline void writeBytes(const std::string& path, const Bytes& bytes, mode_t mode = 0644)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    chmod(path.c_str(), mode);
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

}  // namespace zova::launcher::test

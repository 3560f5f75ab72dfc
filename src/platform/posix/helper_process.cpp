/*
 * Starts a helper program and exchanges bytes with it over a socket pair. The constructor leaves
 * either a running child or a text in problem_; send and receive then use the program's end, and
 * the destructor kills the child and collects it. The stream keeps no message boundaries, so
 * callers must find them in the bytes.
 */
#include "platform/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zova::platform {

bool isRunnableProgram(const std::string& program) { return access(program.c_str(), X_OK) == 0; }

// One end of a socket pair is the helper's standard input and output; the helper ties
// itself to the program with its parent-death signal (posix/helper_side.cpp).
struct HelperProcess::State {
    int fd = -1;
    pid_t pid = -1;
};

HelperProcess::HelperProcess(const std::string& program) : state_(std::make_unique<State>())
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        problem_ = "no socket for the network helper";
        return;
    }
    state_->fd = ends[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both socket ends close on exec; the copies dup2 makes stay open in the helper.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The caller's thread may block signals (Qt's threads do); the helper starts with
    // none blocked and every signal at its default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char name[] = "zova-fetch";
    char* argv[] = {name, nullptr};
    const int result = posix_spawn(&state_->pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // While this copy of the helper's end stayed open, receive would never report End after the
    // helper exits.
    close(ends[1]);
    if (result != 0) {
        // posix_spawn leaves the pid unspecified on failure; -1 keeps kill and the destructor from
        // signalling it.
        state_->pid = -1;
        problem_ = "the network helper " + program + " does not start: " + std::strerror(result);
    }
}

HelperProcess::~HelperProcess()
{
    if (state_->pid > 0) {
        ::kill(state_->pid, SIGKILL);
        while (waitpid(state_->pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    if (state_->fd >= 0) close(state_->fd);
}

bool HelperProcess::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // With MSG_NOSIGNAL a helper that has gone makes this return false instead of raising
        // SIGPIPE in the program.
        const ssize_t sent = ::send(state_->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

HelperProcess::Received HelperProcess::receive(std::string& into, int milliseconds)
{
    pollfd watch{state_->fd, POLLIN, 0};
    const int ready = poll(&watch, 1, milliseconds);
    // An interrupted wait counts as Nothing, so this can return before the milliseconds are over.
    if (ready < 0) return errno == EINTR ? Received::Nothing : Received::End;
    if (ready == 0) return Received::Nothing;
    char buffer[65536];
    // Takes up to 65536 bytes; with 100000 waiting, the rest stays for the next call.
    const ssize_t got = read(state_->fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) return Received::Nothing;
    if (got <= 0) return Received::End;
    into.append(buffer, static_cast<std::size_t>(got));
    return Received::Bytes;
}

void HelperProcess::kill()
{
    // Only signals; the destructor still collects the child.
    if (state_->pid > 0) ::kill(state_->pid, SIGKILL);
}

}  // namespace zova::platform

// A channel between processes of the current user on this machine: one process listens
// under an address, another connects, sends one short line and reads one line back.
// Connections from processes of other users are refused before anything is read.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zova::platform {

// The address for `name`: a socket file in `folder` (the user's runtime folder), or a
// named pipe of the system's, which needs no folder.
std::string localChannelAddress(const std::string& folder, const std::string& name);

// Longest line either side sends, its line feed included.
constexpr std::size_t kLocalLineLimit = 64;

class LocalListener {
public:
    // Gets the line a client sent (up to its line feed, or what came before the client
    // stopped) and returns the answer to send back; empty for none. Runs on the
    // listener's own thread.
    using Handler = std::function<std::string(const std::string& line)>;

    // Starts listening at `address`; problem() says why not.
    LocalListener(const std::string& address, Handler handler);
    // Stops listening and removes the address.
    ~LocalListener();
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    bool listening() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string problem_;
};

// Removes the address of the last listener started, for an exit that runs no
// destructors; safe to call at any time.
void removeLocalListenerAddress();

enum class LocalAsk { NotListening, Answered, NoAnswer };

// Connects to `address`, sends `line` and reads the answer line into `answer`, waiting
// up to `answerMs` for it. NotListening: nobody listens there (yet); problem says why
// it failed.
LocalAsk askLocalListener(const std::string& address, std::string_view line, int answerMs, std::string& answer,
                          std::string& problem);

}  // namespace zova::platform

// A helper program run beside the program: started with a private byte channel as its
// standard input and output, never outliving the program, killed on request.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zova::platform {

// Whether `program` (a UTF-8 path) names a file this system can start.
bool isRunnableProgram(const std::string& program);

class HelperProcess {
public:
    // Starts `program` with no arguments; problem() says why when it does not start.
    explicit HelperProcess(const std::string& program);
    // Kills the helper if it still runs, and waits for it.
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    const std::string& problem() const { return problem_; }

    // Writes all of `bytes` to the helper's input; false when the helper stopped reading.
    bool send(std::string_view bytes);

    enum class Received { Bytes, Nothing, End };
    // Waits up to `milliseconds` for output and appends what arrived to `into`. End: the
    // helper closed its output (it ended) or the channel failed.
    Received receive(std::string& into, int milliseconds);

    // Ends the helper at once; it is still waited for by the destructor.
    void kill();

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string problem_;
};

}  // namespace zova::platform

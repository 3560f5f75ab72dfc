// A named pipe whose security descriptor lets only the current user in; the listener
// also checks the user of each client process, and the client the user of the
// listener, before either acts on what the other sent.
#include "platform/local_channel.h"

#include "platform/processes.h"
#include "platform/windows/process_user.h"
#include "platform/windows/utf16.h"

#include <windows.h>
#include <sddl.h>

#include <thread>
#include <vector>

namespace zova::platform {

using windows::errorText;
using windows::Handle;
using windows::sameUserAsUs;
using windows::toWide;

namespace {

constexpr int kClientLineMs = 1000;

// Runs an overlapped operation to its end within `ms`, cancelling it otherwise.
bool complete(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, int ms, DWORD& transferred)
{
    if (!started && GetLastError() != ERROR_IO_PENDING) return false;
    if (WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
        GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe, &overlapped, &transferred, FALSE) != 0;
}

// Reads up to a line feed, kLocalLineLimit bytes, the peer's end or `ms` without data.
std::string readLine(HANDLE pipe, HANDLE event, int ms)
{
    std::string line;
    char buffer[kLocalLineLimit];
    while (line.find('\n') == std::string::npos && line.size() < kLocalLineLimit) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event;
        ResetEvent(event);
        DWORD got = 0;
        const BOOL started =
            ReadFile(pipe, buffer, static_cast<DWORD>(kLocalLineLimit - line.size()), &got, &overlapped);
        if (!complete(pipe, overlapped, started, ms, got) || got == 0) break;
        line.append(buffer, got);
    }
    const auto end = line.find('\n');
    if (end != std::string::npos) line.resize(end + 1);
    return line;
}

bool writeAll(HANDLE pipe, HANDLE event, std::string_view bytes, int ms)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    ResetEvent(event);
    DWORD written = 0;
    const BOOL started = WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &overlapped);
    return complete(pipe, overlapped, started, ms, written) && written == bytes.size();
}

}  // namespace

std::string localChannelAddress(const std::string&, const std::string& name) { return "\\\\.\\pipe\\" + name; }

struct LocalListener::State {
    Handle pipe;
    Handle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    Handle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    Handler handler;
    std::thread thread;

    // One client at a time on the one pipe instance; a client that comes meanwhile
    // finds the pipe busy and tries again.
    void serve()
    {
        while (true) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = event.get();
            ResetEvent(event.get());
            if (!ConnectNamedPipe(pipe.get(), &overlapped)) {
                const DWORD error = GetLastError();
                if (error == ERROR_IO_PENDING) {
                    const HANDLE waits[2] = {event.get(), stop.get()};
                    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                        CancelIoEx(pipe.get(), &overlapped);
                        DWORD ignored = 0;
                        GetOverlappedResult(pipe.get(), &overlapped, &ignored, TRUE);
                        return;
                    }
                    DWORD ignored = 0;
                    if (!GetOverlappedResult(pipe.get(), &overlapped, &ignored, FALSE)) {
                        DisconnectNamedPipe(pipe.get());
                        continue;
                    }
                } else if (error != ERROR_PIPE_CONNECTED) {
                    DisconnectNamedPipe(pipe.get());
                    if (WaitForSingleObject(stop.get(), 100) == WAIT_OBJECT_0) return;
                    continue;
                }
            }
            ULONG client = 0;
            if (GetNamedPipeClientProcessId(pipe.get(), &client) && sameUserAsUs(client)) {
                const std::string answer = handler(readLine(pipe.get(), event.get(), kClientLineMs));
                // The client closes its end once it has the answer; until then the
                // answer must stay in the pipe (disconnecting would drop it).
                if (!answer.empty() && writeAll(pipe.get(), event.get(), answer, kClientLineMs))
                    readLine(pipe.get(), event.get(), kClientLineMs);
            }
            DisconnectNamedPipe(pipe.get());
            if (WaitForSingleObject(stop.get(), 0) == WAIT_OBJECT_0) return;
        }
    }
};

LocalListener::LocalListener(const std::string& address, Handler handler) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.handler = std::move(handler);
    // Full access for the current user alone; nobody else may open the pipe.
    const std::string user = currentUserId();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring sddl = L"D:P(A;;GA;;;" + toWide(user) + L")";
    if (user.rfind("S-", 0) != 0 ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        problem_ = "no security descriptor for the pipe: " + errorText(GetLastError());
        return;
    }
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
    // The first instance: a pipe of that name that exists already (another listener, or
    // a process that took the name first) is not joined.
    s.pipe = Handle(CreateNamedPipeW(toWide(address).c_str(),
                                     PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                     kLocalLineLimit, kLocalLineLimit, 0, &security));
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    if (!s.pipe || !s.stop || !s.event) {
        problem_ = errorText(error);
        return;
    }
    s.thread = std::thread([&s] { s.serve(); });
}

LocalListener::~LocalListener()
{
    State& s = *state_;
    if (s.thread.joinable()) {
        SetEvent(s.stop.get());
        s.thread.join();
    }
}

// A pipe goes away with its last handle: nothing is left behind.
void removeLocalListenerAddress() {}

LocalAsk askLocalListener(const std::string& address, std::string_view line, int answerMs, std::string& answer,
                          std::string& problem)
{
    // The listener learns who asks, never to act as the asker. While it serves another
    // client the pipe is busy: wait for it as long as for an answer.
    const std::wstring name = toWide(address);
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(answerMs);
    Handle pipe;
    while (true) {
        pipe = Handle(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe) break;
        const DWORD error = GetLastError();
        const ULONGLONG now = GetTickCount64();
        if (error != ERROR_PIPE_BUSY || now >= deadline ||
            !WaitNamedPipeW(name.c_str(), static_cast<DWORD>(deadline - now))) {
            problem = errorText(error);
            return LocalAsk::NotListening;
        }
    }
    ULONG server = 0;
    if (!GetNamedPipeServerProcessId(pipe.get(), &server) || !sameUserAsUs(server)) {
        problem = "the pipe belongs to a process of another user";
        return LocalAsk::NoAnswer;
    }
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event || !writeAll(pipe.get(), event.get(), line, 500)) {
        problem = "the request could not be sent";
        return LocalAsk::NoAnswer;
    }
    answer = readLine(pipe.get(), event.get(), answerMs);
    if (answer.empty()) {
        problem = "no answer";
        return LocalAsk::NoAnswer;
    }
    return LocalAsk::Answered;
}

}  // namespace zova::platform

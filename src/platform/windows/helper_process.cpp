#include "platform/helper_process.h"

#include "platform/windows/utf16.h"

#include <windows.h>

#include <atomic>
#include <vector>

namespace zova::platform {

using windows::errorText;
using windows::Handle;
using windows::toWide;

bool isRunnableProgram(const std::string& program)
{
    const DWORD attributes = GetFileAttributesW(toWide(program).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// Two one-way pipes, one per direction: the helper reads its input on one thread while
// it writes its answer on another, and two synchronous operations on one pipe handle
// would wait for each other. The program's ends are overlapped, so that it can wait for
// output with a time-out; the helper's ends are plain and inherited by it alone.
struct Pipe {
    Handle ours;
    Handle theirs;
};

bool makePipe(bool helperReads, Pipe& pipe)
{
    static std::atomic<unsigned> counter{0};
    const std::wstring name = L"\\\\.\\pipe\\zova-helper-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter++) + L"-" + std::to_wstring(GetTickCount64());
    const DWORD direction = helperReads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
    pipe.ours = Handle(CreateNamedPipeW(name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                        65536, 65536, 0, nullptr));
    if (!pipe.ours) return false;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    pipe.theirs = Handle(
        CreateFileW(name.c_str(), helperReads ? GENERIC_READ : GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr));
    return static_cast<bool>(pipe.theirs);
}

// Waits for an overlapped operation; false when it failed.
bool finish(HANDLE file, OVERLAPPED& overlapped, DWORD& transferred)
{
    return GetOverlappedResult(file, &overlapped, &transferred, TRUE) != 0;
}

}  // namespace

// The helper runs in a job object of its own that kills it when the job's last handle
// closes: the program's handle closes when the program ends, however it ends.
struct HelperProcess::State {
    Handle job;
    Handle process;
    Pipe input;   // program -> helper
    Pipe output;  // helper -> program
    Handle readEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    Handle writeEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED readOverlapped{};
    bool readPending = false;
    char buffer[65536];
};

HelperProcess::HelperProcess(const std::string& program) : state_(std::make_unique<State>())
{
    State& s = *state_;
    const auto fail = [this, &program](const char* step) {
        problem_ = "the network helper " + program + " does not start (" + step + "): " + errorText(GetLastError());
    };
    if (!s.readEvent || !s.writeEvent || !makePipe(true, s.input) || !makePipe(false, s.output)) {
        fail("no pipe");
        return;
    }
    s.job = Handle(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!s.job || !SetInformationJobObject(s.job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        fail("no job object");
        return;
    }

    // The helper inherits exactly its two pipe ends, and the program's error output
    // when there is one: never the pipes of a helper another thread starts meanwhile.
    std::vector<HANDLE> inherited = {s.input.theirs.get(), s.output.theirs.get()};
    Handle errorOutput;
    const HANDLE ownError = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE duplicate = nullptr;
    if (ownError && ownError != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), ownError, GetCurrentProcess(), &duplicate, 0, TRUE,
                        DUPLICATE_SAME_ACCESS)) {
        errorOutput = Handle(duplicate);
        inherited.push_back(errorOutput.get());
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
        !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                   inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
        fail("no attribute list");
        return;
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = s.input.theirs.get();
    startup.StartupInfo.hStdOutput = s.output.theirs.get();
    startup.StartupInfo.hStdError = errorOutput.get();
    startup.lpAttributeList = attributes;
    std::wstring commandLine = L"zova-fetch";
    PROCESS_INFORMATION started{};
    // Suspended until it is in the job, so that no moment exists where it could outlive
    // the program.
    const auto create = [&] {
        return CreateProcessW(toWide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                              CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                              &startup.StartupInfo, &started);
    };
    BOOL created = create();
    // A start the system itself failed (an internal error, not a missing or refused
    // program) is tried once more: wine fails about one start in a few thousand so, the
    // new process ended before any of it ran.
    if (!created && GetLastError() == ERROR_INTERNAL_ERROR) created = create();
    const DWORD createError = GetLastError();
    DeleteProcThreadAttributeList(attributes);
    s.input.theirs.reset();
    s.output.theirs.reset();
    if (!created) {
        SetLastError(createError);
        fail("CreateProcessW");
        return;
    }
    s.process = Handle(started.hProcess);
    Handle thread(started.hThread);
    if (!AssignProcessToJobObject(s.job.get(), s.process.get())) {
        fail("AssignProcessToJobObject");
        TerminateProcess(s.process.get(), 1);
        WaitForSingleObject(s.process.get(), INFINITE);
        s.process.reset();
        return;
    }
    ResumeThread(thread.get());
}

HelperProcess::~HelperProcess()
{
    State& s = *state_;
    if (s.readPending) {
        CancelIoEx(s.output.ours.get(), &s.readOverlapped);
        DWORD ignored = 0;
        finish(s.output.ours.get(), s.readOverlapped, ignored);
    }
    if (s.process) {
        TerminateJobObject(s.job.get(), 1);
        WaitForSingleObject(s.process.get(), INFINITE);
    }
}

bool HelperProcess::send(std::string_view bytes)
{
    State& s = *state_;
    if (!s.process) return false;
    while (!bytes.empty()) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = s.writeEvent.get();
        ResetEvent(overlapped.hEvent);
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!WriteFile(s.input.ours.get(), bytes.data(), chunk, &written, &overlapped)) {
            if (GetLastError() != ERROR_IO_PENDING) return false;
            // The helper reads its whole request at once; should it end instead, the
            // pipe breaks and the write fails.
            if (!finish(s.input.ours.get(), overlapped, written)) return false;
        } else if (!GetOverlappedResult(s.input.ours.get(), &overlapped, &written, FALSE)) {
            return false;
        }
        if (written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

HelperProcess::Received HelperProcess::receive(std::string& into, int milliseconds)
{
    State& s = *state_;
    if (!s.process) return Received::End;
    if (!s.readPending) {
        s.readOverlapped = OVERLAPPED{};
        s.readOverlapped.hEvent = s.readEvent.get();
        ResetEvent(s.readEvent.get());
        DWORD got = 0;
        if (ReadFile(s.output.ours.get(), s.buffer, sizeof s.buffer, &got, &s.readOverlapped)) {
            if (!GetOverlappedResult(s.output.ours.get(), &s.readOverlapped, &got, FALSE) || got == 0)
                return Received::End;
            into.append(s.buffer, got);
            return Received::Bytes;
        }
        if (GetLastError() != ERROR_IO_PENDING) return Received::End;
        s.readPending = true;
    }
    if (WaitForSingleObject(s.readEvent.get(), static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0)
        return Received::Nothing;
    s.readPending = false;
    DWORD got = 0;
    if (!GetOverlappedResult(s.output.ours.get(), &s.readOverlapped, &got, FALSE) || got == 0) return Received::End;
    into.append(s.buffer, got);
    return Received::Bytes;
}

// The helper alone: helpers it started itself end with it through their own jobs.
void HelperProcess::kill()
{
    if (state_->process) TerminateProcess(state_->process.get(), 1);
}

}  // namespace zova::platform

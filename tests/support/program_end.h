// How the window test programs end once their work is done and their own objects are gone.
//
// Under wine a Windows program that returns from main ends through ExitProcess: wine first
// ends every other thread of the process, then, while those threads are still on their way
// out, runs the DLLs' detach code and its own exit handlers. With both cores busy a thread
// that is being ended now and then faults in wine's own code in that span (the program,
// having passed, dies of a segmentation fault), or the whole end takes so long that the
// wine server kills the process (SIGKILL). Ending the process at once, as TerminateProcess
// on itself does, runs no exit work after the other threads are told to end; threads that
// are still ending by themselves at that moment (workers just joined) can still fault
// there, more rarely (see the README). What the tests check has run by then: the tests,
// their report, the application object and every window; only the libraries' own exit
// work is skipped. Elsewhere a program ends as usual.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>

namespace zova::testing {

// Returns status from main, or, on Windows, ends the process with it after flushing output.
inline int endTestProgram(int status)
{
#ifdef _WIN32
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
    return status;
}

}  // namespace zova::testing

// What the launcher hands to the kernel library.
//
// The launcher calls the kernel library's export GetNewSock once with kInterfaceRequest
// (1000), the number of the only start-up interface there is: "give me your entry routine".
// The kernel answers with the address of its entry routine (ZovaEntryRoutine) for 1000
// and with 0 for any other number. The launcher then calls that routine once with the
// address of its program block, a data region of the launcher that begins with
// ProgramBlockHeader: kProgramBlockMagic and kProgramBlockVersion. The entry routine
// refuses a block whose header does not match and otherwise runs the program's main line
// with the block's argc/argv, returning when the main line ends with status 0; the
// launcher then ends with status 0. Any other status of the main line ends the process
// with that status, and a refused block ends it with kBadProgramBlockStatus.
#pragma once

#include <cstdint>

namespace zova::launcher {

inline constexpr int kInterfaceRequest = 1000;
inline constexpr std::uint32_t kProgramBlockMagic = 0x42505A5Au;  // "ZZPB"
inline constexpr std::uint32_t kProgramBlockVersion = 1;

struct ProgramBlockHeader {
    std::uint32_t magic;
    std::uint32_t version;
};

struct ProgramBlock {
    ProgramBlockHeader header;
    int argc;
    char** argv;
};

// Exit status of a process whose program block the entry routine refused.
inline constexpr int kBadProgramBlockStatus = 3;

}  // namespace zova::launcher

extern "C" {
// void entry(const void* programBlock)
typedef void (*ZovaEntryRoutine)(const void* programBlock);
// The kernel library's export: std::uintptr_t GetNewSock(int request)
typedef std::uintptr_t (*ZovaGetNewSock)(int request);
}

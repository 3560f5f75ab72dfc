/*
 * Holds the program's state and the update link in file-local variables; the mutex guards the link
 * alone, and programState() hands out a plain reference without locking.
 */
#include "shell/global_state.h"

#include <mutex>

namespace zova {
namespace {

ProgramState state;
std::mutex updateLinkMutex;
Text updateLinkText;

}  // namespace

void initGlobalState()
{
    state = ProgramState{};
    std::lock_guard lock(updateLinkMutex);
    updateLinkText = Text();
}

void exitCleanup()
{
    state = ProgramState{};
    std::lock_guard lock(updateLinkMutex);
    updateLinkText = Text();
}

ProgramState& programState() { return state; }

Text updateLink()
{
    // The returned copy is made before the guard unlocks.
    std::lock_guard lock(updateLinkMutex);
    return updateLinkText;
}

void setUpdateLink(const Text& link)
{
    std::lock_guard lock(updateLinkMutex);
    updateLinkText = link;
}

}  // namespace zova

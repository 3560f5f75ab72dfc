/*
 * Keeps one text behind a mutex that every function here locks. updateLink returns by value, and
 * that value is built before the lock is released.
 */
#include "shell/global_state.h"

#include <mutex>

namespace zova {
namespace {

std::mutex updateLinkMutex;
Text updateLinkText;

}  // namespace

void initGlobalState()
{
    std::lock_guard lock(updateLinkMutex);
    updateLinkText = Text();
}

void exitCleanup()
{
    std::lock_guard lock(updateLinkMutex);
    updateLinkText = Text();
}

Text updateLink()
{
    std::lock_guard lock(updateLinkMutex);
    return updateLinkText;
}

void setUpdateLink(const Text& link)
{
    std::lock_guard lock(updateLinkMutex);
    updateLinkText = link;
}

}  // namespace zova

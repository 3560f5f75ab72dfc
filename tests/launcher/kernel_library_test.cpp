// The program's kernel library as the launcher sees it: one export, GetNewSock, that
// answers 1000 only, and an entry routine that refuses a foreign program block.
#include "launcher/program_block.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

void* openKernel()
{
    static void* library = dlopen(ZOVA_KERNEL_LIBRARY, RTLD_NOW);
    return library;
}

TEST(KernelLibrary, GetNewSockAnswersOnly1000)
{
    void* library = openKernel();
    ASSERT_NE(library, nullptr) << dlerror();
    auto getNewSock = reinterpret_cast<ZovaGetNewSock>(dlsym(library, "GetNewSock"));
    ASSERT_NE(getNewSock, nullptr);
    for (int other : {0, 1, 999, 1001, -1000})
        EXPECT_EQ(getNewSock(other), 0u) << other;
    EXPECT_NE(getNewSock(zova::launcher::kInterfaceRequest), 0u);
    // The program's own functions stay inside the library.
    EXPECT_EQ(dlsym(library, "_ZN4zova10runProgramEiPPcRK7QStringRK5QListIS2_E"), nullptr);
}

TEST(KernelLibraryDeathTest, EntryRefusesForeignBlock)
{
    void* library = openKernel();
    ASSERT_NE(library, nullptr) << dlerror();
    auto getNewSock = reinterpret_cast<ZovaGetNewSock>(dlsym(library, "GetNewSock"));
    ASSERT_NE(getNewSock, nullptr);
    auto entry = reinterpret_cast<ZovaEntryRoutine>(getNewSock(zova::launcher::kInterfaceRequest));

    char arg0[] = "zovazedador";
    char* argv[] = {arg0, nullptr};
    zova::launcher::ProgramBlock wrongMagic = {{0x12345678u, zova::launcher::kProgramBlockVersion}, 1, argv};
    zova::launcher::ProgramBlock wrongVersion = {{zova::launcher::kProgramBlockMagic, 2}, 1, argv};
    EXPECT_EXIT(entry(&wrongMagic), ::testing::ExitedWithCode(zova::launcher::kBadProgramBlockStatus),
                "program block is not one");
    EXPECT_EXIT(entry(&wrongVersion), ::testing::ExitedWithCode(zova::launcher::kBadProgramBlockStatus),
                "program block is not one");
}

}  // namespace

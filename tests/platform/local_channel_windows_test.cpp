// The named pipe of the local channel lets in nobody but the current user: its access list
// is protected (nothing inherited) and allows the current user alone.
#include "platform/local_channel.h"
#include "platform/processes.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace zova::platform {
namespace {

// Opens the pipe of a running listener and reads its access list back, to show that the list holds
// one entry and that the entry names the user running the test. The listener must live until the
// pipe is open. Text is widened byte by byte, which is right for ASCII only.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

TEST(LocalChannelWindows, OnlyTheCurrentUserMayOpenThePipe)
{
    const std::string address = localChannelAddress("", "zova-channel-acl-" + std::to_string(ownProcess().pid));
    LocalListener listener(address, [](const std::string&) { return std::string(); });
    ASSERT_TRUE(listener.listening()) << listener.problem();

    // READ_CONTROL asks for the security descriptor alone, with no right to read or write data.
    const HANDLE pipe = CreateFileW(wide(address).c_str(), READ_CONTROL, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The descriptor is a copy in memory of its own, so it outlives the handle.
    CloseHandle(pipe);

    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    // A null list would let everybody in, which is the opposite of an empty one.
    ASSERT_NE(dacl, nullptr);
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    wchar_t* sid = nullptr;
    // The SID lies inside the entry and begins at SidStart, so the address of that field is the
    // SID.
    ASSERT_TRUE(ConvertSidToStringSidW(const_cast<DWORD*>(&allowed->SidStart), &sid));
    const std::wstring aceUser = sid;
    LocalFree(sid);
    // dacl and ace point into this block and end with it.
    LocalFree(descriptor);
    EXPECT_EQ(aceUser, wide(currentUserId()));
}

}  // namespace
}  // namespace zova::platform

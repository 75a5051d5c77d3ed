// The Windows calls behind the session terminator.

#include <windows.h>

#include "os/HandleCast.h"
#include "session/SessionCallsWindows.h"
#include "session/SessionTerminatorWindows.h"

namespace quotamin {

namespace {

HANDLE ToWin32(KernelHandle handle) {
    return HandleCast<HANDLE>(handle);
}

KernelHandle FromWin32(HANDLE handle) {
    return HandleCast<KernelHandle>(handle);
}

// Forwards each method to the Windows function of the same name, converting the interface's plain
// types to and from the system's structures.
class Win32SessionCalls final : public WindowsSessionCalls {
  public:
    // The process pseudo-handle is converted like any other handle.
    KernelHandle GetCurrentProcess() override { return FromWin32(::GetCurrentProcess()); }

    // The token is written back even when the call fails; opened starts null, so a failure hands
    // back a zero handle.
    bool OpenProcessToken(KernelHandle process, std::uint32_t desiredAccess,
                          KernelHandle* token) override {
        HANDLE opened = nullptr;
        const BOOL ok = ::OpenProcessToken(ToWin32(process), desiredAccess, &opened);
        *token = FromWin32(opened);
        return ok != FALSE;
    }

    // On failure found stays zero-initialised, so the caller's Luid is set to zero rather than
    // left as it was.
    bool LookupPrivilegeValueA(const char* systemName, const char* name, Luid* luid) override {
        LUID found{};
        const BOOL ok = ::LookupPrivilegeValueA(systemName, name, &found);
        luid->lowPart = found.LowPart;
        luid->highPart = found.HighPart;
        return ok != FALSE;
    }

    // newState must point to a record, because it is always dereferenced. The previous state and
    // length are requested from the system only when the caller passes somewhere to put them, and
    // are copied back afterwards.
    bool AdjustTokenPrivileges(KernelHandle token, bool disableAllPrivileges,
                               const SinglePrivilege* newState, std::uint32_t bufferLength,
                               SinglePrivilege* previousState,
                               std::uint32_t* returnLength) override {
        TOKEN_PRIVILEGES state = ToTokenPrivileges(*newState);
        TOKEN_PRIVILEGES previous{};
        DWORD length = 0;
        const BOOL ok =
            ::AdjustTokenPrivileges(ToWin32(token), disableAllPrivileges ? TRUE : FALSE, &state,
                                    bufferLength, previousState != nullptr ? &previous : nullptr,
                                    returnLength != nullptr ? &length : nullptr);
        if (previousState != nullptr) {
            *previousState = FromTokenPrivileges(previous);
        }
        if (returnLength != nullptr) {
            *returnLength = length;
        }
        return ok != FALSE;
    }

    // Has to be read straight after the call it reports on; the terminator does this right after
    // AdjustTokenPrivileges.
    std::uint32_t GetLastError() override { return ::GetLastError(); }

    bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) override {
        return ::ExitWindowsEx(flags, reason) != FALSE;
    }

    bool CloseHandle(KernelHandle handle) override {
        return ::CloseHandle(ToWin32(handle)) != FALSE;
    }

  private:
    // TOKEN_PRIVILEGES holds one entry, so only Privileges[0] is filled; the count is copied as
    // given.
    static TOKEN_PRIVILEGES ToTokenPrivileges(const SinglePrivilege& privilege) {
        TOKEN_PRIVILEGES state{};
        state.PrivilegeCount = privilege.privilegeCount;
        state.Privileges[0].Luid.LowPart = privilege.luid.lowPart;
        state.Privileges[0].Luid.HighPart = privilege.luid.highPart;
        state.Privileges[0].Attributes = privilege.attributes;
        return state;
    }

    static SinglePrivilege FromTokenPrivileges(const TOKEN_PRIVILEGES& state) {
        SinglePrivilege privilege;
        privilege.privilegeCount = state.PrivilegeCount;
        privilege.luid.lowPart = state.Privileges[0].Luid.LowPart;
        privilege.luid.highPart = state.Privileges[0].Luid.HighPart;
        privilege.attributes = state.Privileges[0].Attributes;
        return privilege;
    }
};

}  // namespace

std::unique_ptr<WindowsSessionCalls> MakeWin32SessionCalls() {
    return std::make_unique<Win32SessionCalls>();
}

// The Windows build's terminator takes ownership of the Win32 calls it is given.
std::unique_ptr<SessionTerminator> MakeNativeSessionTerminator() {
    return std::make_unique<WindowsSessionTerminator>(MakeWin32SessionCalls());
}

}  // namespace quotamin

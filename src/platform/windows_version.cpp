/*
 * Asks the Windows kernel library for the real build number and compares it with the first Windows
 * 11 build; if any step fails the answer is no.
 */
#include "platform/windows_version.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <QtGlobal>

namespace platform {

bool isWin11()
{
#ifdef Q_OS_WIN
    // GetVersionEx lies to unmanifested programs; RtlGetVersion does not.
    using RtlGetVersionFn = LONG(WINAPI *)(PRTL_OSVERSIONINFOW);
    // ntdll is loaded in every Windows process, so its handle is only looked up and needs no
    // release.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll)
        return false;
    const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(GetProcAddress(ntdll, "RtlGetVersion"));
    if (!rtlGetVersion)
        return false;
    RTL_OSVERSIONINFOW info{};
    // The function learns from this field which structure it was given, so it must be set before
    // the call.
    info.dwOSVersionInfoSize = sizeof info;
    if (rtlGetVersion(&info) != 0)
        return false;
    return isWin11Build(info.dwBuildNumber);
#else
    return false;
#endif
}

} // namespace platform

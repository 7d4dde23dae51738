#pragma once

namespace platform {

// Windows 11 starts at build 22000.
constexpr bool isWin11Build(unsigned long buildNumber)
{
    return buildNumber >= 22000;
}

// True on Windows 11 and later; always false on other systems.
bool isWin11();

} // namespace platform

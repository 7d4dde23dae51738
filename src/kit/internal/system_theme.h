#pragma once

#include <optional>

namespace kit::internal {

// Reads the desktop's colour-scheme preference (XDG desktop portal on Linux).
std::optional<bool> systemPrefersDark();

} // namespace kit::internal

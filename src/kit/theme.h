#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace kit {

enum class Theme { LIGHT, DARK, AUTO };

// "Light", "Dark" or "Auto": the stored form of a theme mode.
QString themeName(Theme theme);

// Switches the theme mode and restyles every registered widget at once. AUTO resolves
// to the system's light or dark setting as read now (light when it cannot be read).
void setTheme(Theme theme, bool save = false);

// Switches the accent colour and restyles at once.
void setThemeColor(const QColor &color, bool save = false);

bool isDarkTheme();
Theme theme();       // the theme in force: LIGHT or DARK
QColor themeColor(); // the accent colour in force

// The system's dark-mode answer: true dark, false light, nullopt when unknown.
using SystemThemeReader = std::function<std::optional<bool>()>;
// Tests inject the system's answer; an empty function restores the real reader.
void setSystemThemeReader(SystemThemeReader reader);
Theme resolveTheme(Theme mode);

} // namespace kit

#pragma once

// Sets the kit's theme and accent colour from the appearance settings, then lets the
// application manager refresh the pages. Reads the three settings afresh on every call.
void apply_theme_and_style();

// Runs apply_theme_and_style on every change of themeMode, colorOption and themeColor.
void connect_theme_settings();

#pragma once

#include "kit/theme_tokens.h"

#include <functional>

class QWidget;

namespace kit {

// Runs restyle now and after every theme or accent-colour switch, then repaints the
// widget. For widgets that set palette colours or fonts from the theme tokens; widgets
// that read the tokens while they paint pass no restyle and are only repainted.
void followTheme(QWidget *widget, std::function<void()> restyle = {});

// Keeps the widget's text (its palette's WindowText) in one colour of the theme in force.
void followThemeText(QWidget *widget, QColor ThemeTokens::*colour = &ThemeTokens::text);

} // namespace kit

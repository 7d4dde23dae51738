#pragma once

#include "kit/theme.h"

#include <QString>

class QWidget;

namespace kit {

// A style sheet kept in a file per theme. apply() sets it on a widget and registers the
// widget, so every theme or accent-colour switch sets it again, read afresh. Sources
// must outlive the widgets they style (use objects of static storage duration).
class StyleSheetBase
{
public:
    virtual ~StyleSheetBase() = default;

    virtual QString path(Theme theme = Theme::AUTO) const = 0;
    // The file's text for the theme, accent placeholders filled; empty when unreadable.
    virtual QString content(Theme theme = Theme::AUTO) const;
    void apply(QWidget *widget, Theme theme = Theme::AUTO) const;
};

// Replaces the accent placeholders (--ThemeColorPrimary, --ThemeColorDark1..3,
// --ThemeColorLight1..3) by the accent colour in force and its shades.
QString fillThemeColor(const QString &qss);

// Sets the sheet of every registered widget again for the theme in force.
void updateStyleSheets();
// How many widgets are registered (tests).
int registeredStyleSheetCount();

} // namespace kit

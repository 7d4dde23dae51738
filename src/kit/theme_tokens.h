#pragma once

#include "kit/theme.h"

#include <QColor>
#include <QFont>

namespace kit {

// The kit's colours and shapes for one theme. Widgets read these when they paint,
// so a theme switch only needs a repaint.
struct ThemeTokens
{
    QColor windowBackground;   // top-level window fill
    QColor layerBackground;    // panes that sit on the window (navigation, cards)
    QColor controlFill;        // buttons, line edits, combo boxes at rest
    QColor controlFillHover;
    QColor controlFillPressed;
    QColor controlFillDisabled;
    QColor controlBorder;
    QColor controlBottomBorder; // the darker underline of inputs and buttons
    QColor divider;
    QColor text;
    QColor textSecondary;
    QColor textDisabled;
    QColor textOnAccent;        // text on accent-filled controls
    QColor subtleFillHover;     // transparent items (navigation, tool buttons) hovered
    QColor subtleFillPressed;
    QColor selectionFill;       // selected rows, the selected navigation item
    QColor shadow;
    QColor smokeFill;           // dims a window behind a modal box
    // Info bars: the tinted fill of each kind and the colour of its round glyph
    // (the information glyph takes the accent colour).
    QColor infoFill;
    QColor successFill;
    QColor warningFill;
    QColor errorFill;
    QColor successGlyph;
    QColor warningGlyph;
    QColor errorGlyph;
    int controlRadius = 5;
    int overlayRadius = 8;      // info bars, message boxes, flyouts
};

// Tokens for LIGHT or DARK; AUTO means the theme in force.
const ThemeTokens &tokens(Theme theme = Theme::AUTO);

// The kit's UI font: Segoe UI and Microsoft YaHei, with a CJK fallback, at a pixel size.
QFont uiFont(int pixelSize = 14, QFont::Weight weight = QFont::Normal);

// The accent colour adjusted for the theme in force, for hovered and pressed accent fills.
QColor accentHover();
QColor accentPressed();

} // namespace kit

/*
 * Holds the two colour tables and derives the accent's hover and pressed shades. Painting code
 * calls tokens() at paint time and gets a reference to one of two tables built once, so a theme
 * switch changes which table is returned and never the tables themselves. The accent shades are
 * not in the tables because they depend on the configured colour, and are computed on each call.
 */
#include "kit/theme_tokens.h"

namespace kit {
namespace {

ThemeTokens lightTokens()
{
    ThemeTokens t;
    t.windowBackground = QColor(243, 243, 243);
    t.layerBackground = QColor(249, 249, 249);
    // The fourth number is alpha: 179 of 255 lets about 30% of what lies beneath show through, so
    // the result depends on the background painted first.
    t.controlFill = QColor(255, 255, 255, 179);
    t.controlFillHover = QColor(249, 249, 249, 128);
    t.controlFillPressed = QColor(249, 249, 249, 77);
    t.controlFillDisabled = QColor(249, 249, 249, 77);
    t.controlBorder = QColor(0, 0, 0, 19);
    t.controlBottomBorder = QColor(0, 0, 0, 41);
    t.divider = QColor(0, 0, 0, 15);
    t.text = QColor(0, 0, 0, 228);
    t.textSecondary = QColor(0, 0, 0, 158);
    t.textDisabled = QColor(0, 0, 0, 92);
    t.textOnAccent = QColor(255, 255, 255);
    t.subtleFillHover = QColor(0, 0, 0, 9);
    t.subtleFillPressed = QColor(0, 0, 0, 6);
    t.selectionFill = QColor(0, 0, 0, 12);
    t.shadow = QColor(0, 0, 0, 40);
    t.smokeFill = QColor(0, 0, 0, 77);
    t.infoFill = QColor(246, 246, 246);
    t.successFill = QColor(223, 246, 221);
    t.warningFill = QColor(255, 244, 206);
    t.errorFill = QColor(253, 231, 233);
    t.successGlyph = QColor(15, 123, 15);
    t.warningGlyph = QColor(157, 93, 0);
    t.errorGlyph = QColor(196, 43, 28);
    return t;
}

ThemeTokens darkTokens()
{
    ThemeTokens t;
    t.windowBackground = QColor(32, 32, 32);
    t.layerBackground = QColor(39, 39, 39);
    // Dark fills are thin layers of white: a higher alpha looks lighter, so hover (21) stands out
    // from rest (15) and pressed (8) sinks back.
    t.controlFill = QColor(255, 255, 255, 15);
    t.controlFillHover = QColor(255, 255, 255, 21);
    t.controlFillPressed = QColor(255, 255, 255, 8);
    t.controlFillDisabled = QColor(255, 255, 255, 11);
    t.controlBorder = QColor(255, 255, 255, 18);
    t.controlBottomBorder = QColor(255, 255, 255, 30);
    t.divider = QColor(255, 255, 255, 21);
    t.text = QColor(255, 255, 255);
    t.textSecondary = QColor(255, 255, 255, 200);
    t.textDisabled = QColor(255, 255, 255, 93);
    t.textOnAccent = QColor(0, 0, 0);
    t.subtleFillHover = QColor(255, 255, 255, 15);
    t.subtleFillPressed = QColor(255, 255, 255, 10);
    t.selectionFill = QColor(255, 255, 255, 18);
    t.shadow = QColor(0, 0, 0, 90);
    t.smokeFill = QColor(0, 0, 0, 128);
    t.infoFill = QColor(45, 45, 45);
    t.successFill = QColor(57, 61, 27);
    t.warningFill = QColor(67, 53, 25);
    t.errorFill = QColor(68, 39, 38);
    t.successGlyph = QColor(108, 203, 95);
    t.warningGlyph = QColor(252, 225, 0);
    t.errorGlyph = QColor(255, 153, 164);
    return t;
}

} // namespace

const ThemeTokens &tokens(Theme theme)
{
    static const ThemeTokens light = lightTokens();
    static const ThemeTokens dark = darkTokens();
    // The parameter hides the function of the same name, hence the qualified call.
    const Theme resolved = theme == Theme::AUTO ? kit::theme() : theme;
    return resolved == Theme::DARK ? dark : light;
}

QFont uiFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Noto Sans")});
    // Pixels, not points, so that text keeps its proportion to row heights and paddings given in
    // pixels.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor accentHover()
{
    const QColor c = themeColor();
    // The factor is a percentage of the HSV value: a value of 200 becomes 220 with lighter(110)
    // and about 181 with darker(110). Pure black has value 0 and stays black.
    return isDarkTheme() ? c.darker(110) : c.lighter(110);
}

QColor accentPressed()
{
    const QColor c = themeColor();
    return isDarkTheme() ? c.darker(125) : c.lighter(125);
}

} // namespace kit

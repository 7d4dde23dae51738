/*
 * Shows Qt's own colour dialog in the kit's colours. The constructor sets options, title and
 * starting colour, then gives followTheme a callback that refills the palette from the current
 * theme. The chosen colour stays inside QColorDialog, and color() reads it from there.
 */
#include "kit/color_dialog.h"

#include "kit/follow_theme.h"
#include "kit/theme_tokens.h"

namespace kit {

ColorDialog::ColorDialog(const QColor &color, const QString &title, QWidget *parent, Alpha alpha)
    : QColorDialog(parent)
{
    setOption(QColorDialog::DontUseNativeDialog);
    setOption(QColorDialog::ShowAlphaChannel, alpha == Alpha::On);
    setWindowTitle(title);
    setModal(true);
    setCurrentColor(color);
    followTheme(this, [this] {
        const ThemeTokens &t = tokens();
        // Opaque colours only: Qt's dialog paints its fields and buttons from the palette.
        const QColor window = t.windowBackground;
        const QColor base = isDarkTheme() ? QColor(45, 45, 45) : QColor(255, 255, 255);
        const QColor text = isDarkTheme() ? QColor(255, 255, 255) : QColor(27, 27, 27);
        // Starting from the present palette keeps the roles that are not set below.
        QPalette p = palette();
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, base);
        p.setColor(QPalette::AlternateBase, window);
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Button, base);
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::Highlight, themeColor());
        p.setColor(QPalette::HighlightedText, t.textOnAccent);
        setPalette(p);
    });
}

QColor ColorDialog::color() const
{
    // This is the colour last picked, even after a rejected dialog, so callers must check exec()'s
    // result first.
    return currentColor();
}

} // namespace kit

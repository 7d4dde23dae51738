/*
 * Paints a radio button by hand, while QRadioButton still keeps the checked state and the
 * exclusivity between siblings. The size hint and the painter share the mark and gap constants, so
 * their arithmetic has to change together. Theme colours are read at each paint.
 */
#include "kit/radio_button.h"

#include "kit/follow_theme.h"
#include "kit/theme_tokens.h"

#include <QPainter>

namespace kit {
namespace {

constexpr int MARK = 20;
constexpr int GAP = 8;

} // namespace

RadioButton::RadioButton(const QString &text, QWidget *parent)
    : QRadioButton(text, parent)
{
    // Makes Qt repaint when the pointer enters or leaves, which the underMouse() choices in
    // paintEvent rely on.
    setAttribute(Qt::WA_Hover);
    setFont(uiFont(14));
    setCursor(Qt::PointingHandCursor);
    followTheme(this);
}

QSize RadioButton::sizeHint() const
{
    return {MARK + GAP + fontMetrics().horizontalAdvance(text()) + 2, std::max(MARK, fontMetrics().height()) + 4};
}

bool RadioButton::hitButton(const QPoint &pos) const
{
    // Makes the whole widget clickable, not just the area the style would compute for its own
    // drawing.
    return rect().contains(pos);
}

void RadioButton::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = tokens();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset puts the 1 px outline on whole pixels: at height 24 the mark starts at
    // (1.5, 2.5) and is 19 px wide.
    const QRectF mark(1.5, (height() - MARK) / 2.0 + 0.5, MARK - 1, MARK - 1);
    const QPointF centre = mark.center();
    if (isChecked()) {
        // A thick accent ring around a dot in the window's colour.
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() ? (underMouse() ? accentHover() : themeColor()) : t.textDisabled);
        painter.drawEllipse(mark);
        painter.setBrush(t.textOnAccent);
        const qreal dot = isDown() ? 4 : underMouse() ? 5 : 4.5;
        painter.drawEllipse(centre, dot, dot);
    } else {
        painter.setPen(QPen(isEnabled() ? t.textSecondary : t.textDisabled, 1));
        painter.setBrush(isDown() ? t.controlFillPressed : underMouse() ? t.subtleFillHover : t.controlFill);
        painter.drawEllipse(mark);
    }
    painter.setPen(isEnabled() ? t.text : t.textDisabled);
    painter.setFont(font());
    painter.drawText(QRect(MARK + GAP + 1, 0, width() - MARK - GAP, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

} // namespace kit

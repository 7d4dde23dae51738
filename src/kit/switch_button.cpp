/*
 * Paints a two-state switch by hand on top of QAbstractButton, which handles clicks and the
 * checked state. The size hint and the painter use the same track, gap and label helper, so the
 * measured space fits what is drawn. Position, colours and label all derive from the button's
 * state at paint time, and the knob jumps between its two ends without animation.
 */
#include "kit/switch_button.h"

#include "kit/follow_theme.h"
#include "kit/theme_tokens.h"

#include <QPainter>

namespace kit {
namespace {

constexpr int TRACK_WIDTH = 40;
constexpr int TRACK_HEIGHT = 20;
constexpr int GAP = 12;

QString stateText(bool on)
{
    return on ? QStringLiteral("开") : QStringLiteral("关");
}

} // namespace

SwitchButton::SwitchButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // QAbstractButton is not checkable by default; without this, clicks would never flip the
    // switch.
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setFont(uiFont(14));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

QSize SwitchButton::sizeHint() const
{
    // Reserves the wider of the two labels, so toggling does not change the size.
    const int text = std::max(fontMetrics().horizontalAdvance(stateText(true)),
                              fontMetrics().horizontalAdvance(stateText(false)));
    return {TRACK_WIDTH + GAP + text + 2, std::max(TRACK_HEIGHT, fontMetrics().height()) + 4};
}

bool SwitchButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = tokens();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(1.5, (height() - TRACK_HEIGHT) / 2.0 + 0.5, TRACK_WIDTH - 1, TRACK_HEIGHT - 1);
    const qreal radius = track.height() / 2;
    const bool on = isChecked();
    // A disabled switch under the pointer must not look hovered.
    const bool hovered = underMouse() && isEnabled();

    if (on) {
        painter.setPen(Qt::NoPen);
        // The order sets the priority: disabled wins over pressed, and pressed over hovered.
        painter.setBrush(!isEnabled() ? t.textDisabled : isDown() ? accentPressed() : hovered ? accentHover()
                                                                                              : themeColor());
    } else {
        painter.setPen(QPen(isEnabled() ? t.textSecondary : t.textDisabled, 1));
        painter.setBrush(isDown() ? t.controlFillPressed : hovered ? t.subtleFillHover : t.controlFill);
    }
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = hovered ? 7 : 6;
    // The track spans x 1.5 to 40.5 with radius 9.5, so the knob's centre is at 31 when on and 11
    // when off.
    const QPointF centre(on ? track.right() - radius : track.left() + radius, track.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? t.textOnAccent : (isEnabled() ? t.textSecondary : t.textDisabled));
    painter.drawEllipse(centre, knob, knob);

    painter.setPen(isEnabled() ? t.text : t.textDisabled);
    painter.setFont(font());
    painter.drawText(QRect(TRACK_WIDTH + GAP, 0, width() - TRACK_WIDTH - GAP, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, stateText(on));
}

} // namespace kit

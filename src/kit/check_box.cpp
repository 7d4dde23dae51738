/*
 * Paints a check box in theme colours while QCheckBox keeps the state and handles the clicks.
 * sizeHint(), hitButton() and paintEvent() replace the style's own geometry, so the first and last
 * must agree on BOX and GAP. Painting goes from the box to its mark to the text, with colours read
 * afresh each time.
 */
#include "kit/check_box.h"

#include "kit/follow_theme.h"
#include "kit/theme_tokens.h"

#include <QPainter>
#include <QPainterPath>

namespace kit {
namespace {

constexpr int BOX = 20;
constexpr int GAP = 8;

} // namespace

CheckBox::CheckBox(QWidget *parent)
    : CheckBox(QString(), parent)
{
}

CheckBox::CheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    setAttribute(Qt::WA_Hover);
    setFont(uiFont(14));
    setCursor(Qt::PointingHandCursor);
    followTheme(this);
}

QSize CheckBox::sizeHint() const
{
    // A text 40 px wide gives 20 + 8 + 40 + 2 = 70; without text the gap is dropped too, leaving
    // 22.
    const int textWidth = text().isEmpty() ? 0 : GAP + fontMetrics().horizontalAdvance(text());
    return {BOX + textWidth + 2, std::max(BOX, fontMetrics().height()) + 8};
}

// The whole widget takes clicks, including the gap and any space beyond the text.
bool CheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void CheckBox::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = tokens();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At height 28 the box starts at (1.5, 4.5) and is 19 wide, so its 1 px outline covers 20
    // whole pixels.
    const QRectF box(1.5, (height() - BOX) / 2.0 + 0.5, BOX - 1, BOX - 1);
    // A partially checked box counts as on: it gets the filled look, and a dash in place of the
    // tick.
    const bool on = checkState() != Qt::Unchecked;

    if (!isEnabled()) {
        painter.setPen(on ? Qt::NoPen : QPen(t.textDisabled, 1));
        painter.setBrush(on ? t.textDisabled : QColor(Qt::transparent));
    } else if (on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? accentPressed() : underMouse() ? accentHover() : themeColor());
    } else {
        painter.setPen(QPen(t.textSecondary, 1));
        painter.setBrush(isDown() ? t.controlFillPressed : underMouse() ? t.subtleFillHover : t.controlFill);
    }
    painter.drawRoundedRect(box, 4.5, 4.5);

    if (on) {
        QPen mark(t.textOnAccent, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(mark);
        painter.setBrush(Qt::NoBrush);
        // The mark's points are offsets from the box corner, so it moves with the box when the
        // height changes.
        const QPointF o = box.topLeft();
        if (checkState() == Qt::PartiallyChecked) {
            painter.drawLine(o + QPointF(5.5, 9.5), o + QPointF(13.5, 9.5));
        } else {
            QPainterPath tick;
            tick.moveTo(o + QPointF(5, 9.8));
            tick.lineTo(o + QPointF(8.2, 13));
            tick.lineTo(o + QPointF(14.2, 6.5));
            painter.drawPath(tick);
        }
    }

    if (!text().isEmpty()) {
        painter.setPen(isEnabled() ? t.text : t.textDisabled);
        painter.setFont(font());
        painter.drawText(QRect(BOX + GAP + 1, 0, width() - BOX - GAP, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

} // namespace kit

/*
 * Paints a navigation row by hand: the background first, then the accent bar, the icon and, while
 * expanded, the text. The states it draws from live in NavigationWidget, whose setters and mouse
 * handlers request each repaint; the override here adds only the tooltip switch.
 */
#include "kit/navigation_push_button.h"

#include "kit/theme_tokens.h"

#include <QPainter>

namespace kit {

NavigationPushButton::NavigationPushButton(const QIcon &icon, const QString &text, bool isSelectable,
                                           QWidget *parent)
    : NavigationWidget(isSelectable, parent)
    , m_icon(icon)
    , m_text(text)
{
    // Items start compact, where no text is painted, so the tooltip is needed from the start.
    setToolTip(text);
    setFont(uiFont(14));
}

void NavigationPushButton::setCompacted(bool compacted)
{
    NavigationWidget::setCompacted(compacted);
    // The name shows beside the icon when expanded; compact items tell it on hover.
    setToolTip(compacted ? m_text : QString());
}

void NavigationPushButton::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = tokens();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    if (isPressed())
        painter.setOpacity(0.7);

    QColor fill = isSelected() ? t.selectionFill : isHovered() ? t.subtleFillHover : QColor(Qt::transparent);
    // A selected item still answers to hover, with a fill 6 alpha steps stronger.
    if (isSelected() && isHovered())
        fill.setAlpha(fill.alpha() + 6);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 5, 5);

    if (isSelected()) {
        painter.setBrush(themeColor());
        painter.drawRoundedRect(QRectF(0, 10, 3, 16), 1.5, 1.5);
    }

    m_icon.paint(&painter, QRect(12, 10, 16, 16));
    if (isCompacted())
        return;
    painter.setPen(t.text);
    painter.setFont(font());
    // At the expanded width of 312 the text gets 255 pixels from x 44, which leaves 13 free at the
    // right.
    painter.drawText(QRect(44, 0, width() - 57, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

} // namespace kit

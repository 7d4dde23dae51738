/*
 * Sizes and paints a push button by hand, with icon and text centred as one group. paintEvent
 * takes its colours and icon mode from virtual methods, so a subclass can restyle the button
 * without repeating the layout. sizeHint and paintEvent use the same padding, icon size and gap,
 * and have to stay in step or the text is cut at the hinted size.
 */
#include "kit/push_button.h"

#include "kit/follow_theme.h"
#include "kit/internal/control_paint.h"
#include "kit/theme_tokens.h"

#include <QPainter>

#include <algorithm>

namespace kit {
namespace {

constexpr int kHeight = 32;
constexpr int kPadding = 12;
constexpr int kIconSize = 16;
constexpr int kIconGap = 6;

} // namespace

PushButton::PushButton(const QString &text, QWidget *parent)
    : PushButton(QIcon(), text, parent)
{
}

PushButton::PushButton(const QIcon &icon, const QString &text, QWidget *parent)
    : QPushButton(icon, text, parent)
{
    setFont(uiFont(14));
    setIconSize(QSize(kIconSize, kIconSize));
    // Makes Qt repaint on enter and leave, which fillColor() needs because it reads underMouse().
    setAttribute(Qt::WA_Hover);
    followTheme(this);
}

QSize PushButton::sizeHint() const
{
    // An icon with 50 pixels of text gives 24 + 50 + 16 + 6 = 96. With neither, the 24 is raised
    // to 32, a square.
    int width = 2 * kPadding + fontMetrics().horizontalAdvance(text());
    if (!icon().isNull())
        width += iconSize().width() + (text().isEmpty() ? 0 : kIconGap);
    return {std::max(width, kHeight), kHeight};
}

QSize PushButton::minimumSizeHint() const
{
    // Layouts that honour the minimum do not squeeze the button into eliding its text.
    return sizeHint();
}

void PushButton::setRadius(int radius)
{
    m_radius = radius;
    update();
}

bool PushButton::isPressed() const
{
    // A checked button keeps the pressed look after the mouse is released.
    return isDown() || isChecked();
}

QColor PushButton::fillColor() const
{
    return internal::standardFill(isEnabled(), underMouse(), isPressed());
}

QColor PushButton::borderColor() const
{
    return tokens().controlBorder;
}

QColor PushButton::textColor() const
{
    // A button can be checked and disabled at once; the disabled colour must win then.
    if (isEnabled() && isPressed())
        return tokens().textSecondary;
    return internal::standardText(isEnabled());
}

void PushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    internal::paintControlBox(painter, rect(), fillColor(), borderColor(), m_radius);

    const bool hasIcon = !icon().isNull();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int iconWidth = hasIcon ? iconSize().width() + (text().isEmpty() ? 0 : kIconGap) : 0;
    // Centre icon and text as one group; a small button gives up padding before it clips the
    // text, and never clips the icon.
    const int padding = std::clamp((width() - iconWidth - textWidth) / 2, 0, kPadding);
    // With 72 pixels of icon, gap and text, a width of 200 starts the group at 64, and a width of
    // 82 at 5. At 60 the start is held at 0, so the icon stays whole and the text is elided.
    int x = std::max(padding, (width() - iconWidth - textWidth) / 2);
    if (hasIcon) {
        const QRect iconRect(x, (height() - iconSize().height()) / 2, iconSize().width(),
                             iconSize().height());
        // The disabled mode overrides whatever iconMode() a subclass returns.
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? iconMode() : QIcon::Disabled);
        x += iconWidth;
    }
    painter.setPen(textColor());
    painter.setFont(font());
    // Only half the padding is kept at the right, which leaves the text some slack before it is
    // elided: at width 96 it has 56 pixels for its 50.
    const QRect textRect(x, 0, width() - x - padding / 2, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace kit

/*
 * Paints a text-only button in the accent colour and hands its stored address to openWebAddress on
 * a click. The address is read at click time, so setUrl needs no reconnecting.
 */
#include "kit/hyperlink_button.h"

#include "kit/follow_theme.h"
#include "kit/theme_tokens.h"
#include "kit/web_address.h"

#include <QPainter>

namespace kit {

HyperlinkButton::HyperlinkButton(QWidget *parent)
    : HyperlinkButton(QUrl(), QString(), parent)
{
}

HyperlinkButton::HyperlinkButton(const QUrl &url, const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_url(url)
{
    // Makes Qt repaint on enter and leave; paintEvent relies on that for its underMouse() test.
    setAttribute(Qt::WA_Hover);
    setFont(uiFont(14));
    setCursor(Qt::PointingHandCursor);
    followTheme(this);
    connect(this, &QPushButton::clicked, this, [this] { openWebAddress(m_url); });
}

QSize HyperlinkButton::sizeHint() const
{
    // Leaves 12 px on either side of the text: 60 px of text gives a width of 84.
    return {fontMetrics().horizontalAdvance(text()) + 2 * 12, 33};
}

void HyperlinkButton::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = tokens();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (isDown() || underMouse())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? t.subtleFillPressed : t.subtleFillHover);
        painter.drawRoundedRect(QRectF(rect()), t.controlRadius, t.controlRadius);
    }
    // Disabled wins over pressed; a pressed link darkens in a dark theme and lightens in a light
    // one.
    QColor ink = themeColor();
    if (!isEnabled())
        ink = t.textDisabled;
    else if (isDown())
        ink = isDarkTheme() ? ink.darker(120) : ink.lighter(120);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace kit

/*
 * Paints a stored icon across the widget's area, in Disabled mode while the widget is disabled,
 * and repaints when the icon or the theme changes.
 */
#include "kit/icon_widget.h"

#include "kit/follow_theme.h"

#include <QPainter>

namespace kit {

IconWidget::IconWidget(const QIcon &icon, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
{
    // Makes a layout hold the widget at its size hint rather than stretch it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

void IconWidget::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

QSize IconWidget::sizeHint() const
{
    return {16, 16};
}

void IconWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    m_icon.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

} // namespace kit

/*
 * Joins a navigation pane and a page stack under a title bar and keeps the two in step. Control
 * runs in a loop: a click on a pane item calls switchTo, the stack changes page, and the stack's
 * currentChanged signal marks the item whose route key is the page's object name. A page change
 * made straight on the stack therefore reaches the pane as well.
 */
#include "kit/fluent_window.h"

#include "kit/follow_theme.h"
#include "kit/navigation_push_button.h"
#include "kit/split_title_bar.h"
#include "kit/theme_tokens.h"
#include "frameless/window_effect.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>

namespace kit {

FluentWindow::FluentWindow(QWidget *parent)
    : frameless::FramelessWindow(parent)
    , m_navigation(new NavigationPanel(this))
    , m_stack(new QStackedWidget(this))
{
    setTitleBar(new SplitTitleBar(this));
    auto *row = new QHBoxLayout(this);
    // The layout spans the whole window and does not contain the title bar, so the top margin
    // reserves its strip.
    row->setContentsMargins(0, titleBar()->height(), 0, 0);
    row->setSpacing(0);
    row->addWidget(m_navigation);
    row->addWidget(m_stack, 1);
    titleBar()->raise();

    connect(m_stack, &QStackedWidget::currentChanged, this, [this](int index) {
        // The index is -1 once the stack is empty; widget() then gives null and the pane is left
        // alone.
        if (QWidget *page = m_stack->widget(index))
            m_navigation->setCurrentItem(page->objectName());
    });
    followTheme(this);
}

NavigationPushButton *FluentWindow::addSubInterface(QWidget *interface, const QIcon &icon, const QString &text,
                                                    NavigationItemPosition position)
{
    // The name must be set before this call and stay the same: the item keeps this key, while
    // currentChanged reads the page's name afresh.
    const QString routeKey = interface->objectName();
    if (routeKey.isEmpty() || m_navigation->widget(routeKey))
        return nullptr;
    m_stack->addWidget(interface);
    // The QPointer turns null if the page is destroyed, and switchTo ignores null, so a late click
    // does nothing.
    NavigationPushButton *item = m_navigation->addItem(
        routeKey, icon, text, [this, page = QPointer<QWidget>(interface)] { switchTo(page); }, true, position);
    // Adding the first page made it current and fired currentChanged before its item existed, so
    // the selection is made here.
    if (m_stack->count() == 1)
        m_navigation->setCurrentItem(routeKey);
    return item;
}

void FluentWindow::switchTo(QWidget *interface)
{
    if (interface && m_stack->indexOf(interface) >= 0)
        m_stack->setCurrentWidget(interface);
}

void FluentWindow::setMicaEffectEnabled(bool enabled)
{
    if (enabled == m_micaEnabled)
        return;
    m_micaEnabled = enabled;
#ifdef Q_OS_WIN
    if (enabled)
        windowEffect()->setMicaEffect(winId(), isDarkTheme());
    else
        windowEffect()->removeBackgroundEffect(winId());
#endif
}

void FluentWindow::paintEvent(QPaintEvent *)
{
    const ThemeTokens &t = tokens();
    QPainter painter(this);
    painter.fillRect(rect(), t.windowBackground);

    // The page area: a lighter layer with a rounded top-left corner under the title bar.
    const QRectF area = QRectF(m_stack->geometry()).adjusted(0.5, 0.5, 1, 1);
    const qreal r = t.overlayRadius;
    QPainterPath shape;
    // The path is left open on the right, so no border is drawn there; filling closes it
    // implicitly. The bottom edge lies one pixel below the stack.
    shape.moveTo(area.right(), area.top());
    shape.lineTo(area.left() + r, area.top());
    shape.arcTo(QRectF(area.left(), area.top(), 2 * r, 2 * r), 90, 90);
    shape.lineTo(area.left(), area.bottom());
    shape.lineTo(area.right(), area.bottom());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(t.controlBorder, 1));
    painter.setBrush(isDarkTheme() ? QColor(255, 255, 255, 8) : QColor(255, 255, 255, 128));
    painter.drawPath(shape);
}

} // namespace kit

/*
 * Lays out the caption buttons and turns mouse actions on the strip into window moves and state
 * changes. A left press first asks the system to move the window; only if that fails do the move
 * and release handlers carry the drag by hand. The maximise button's glyph follows the window's
 * state through an event filter, so it is right whoever changed the state.
 */
#include "frameless/title_bar.h"

#include "frameless/title_bar_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QWindow>

namespace frameless {

TitleBar::TitleBar(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_minButton(new TitleBarButton(TitleBarButton::Kind::Minimize, this))
    , m_maxButton(new TitleBarButton(TitleBarButton::Kind::Maximize, this))
    , m_closeButton(new TitleBarButton(TitleBarButton::Kind::Close, this))
{
    setFixedHeight(32);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The stretch comes first and takes up the spare width, which pushes the buttons to the right.
    m_layout->addStretch(1);
    m_layout->addWidget(m_minButton, 0, Qt::AlignTop);
    m_layout->addWidget(m_maxButton, 0, Qt::AlignTop);
    m_layout->addWidget(m_closeButton, 0, Qt::AlignTop);

    connect(m_minButton, &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
    connect(m_maxButton, &QAbstractButton::clicked, this, &TitleBar::toggleMaxState);
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] { window()->close(); });
    // The filter goes on the window as it is now, so the bar must be built with a parent inside
    // its final window.
    window()->installEventFilter(this);
}

bool TitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::WindowStateChange)
        m_maxButton->setMaximized(window()->isMaximized());
    return QWidget::eventFilter(watched, event);
}

void TitleBar::toggleMaxState()
{
    if (window()->isMaximized())
        window()->showNormal();
    else
        window()->showMaximized();
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QWindow *handle = window()->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    m_dragging = true;
    // With the window at (100, 200), a press at (300, 210) stores (200, 10); moving to (350, 260)
    // then puts the window at (150, 250).
    m_dragOffset = event->globalPosition().toPoint() - window()->pos();
}

void TitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && !window()->isMaximized())
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
}

void TitleBar::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Hiding the maximise button also turns off the double-click.
    if (event->button() == Qt::LeftButton && m_doubleClickEnabled && m_maxButton->isVisible())
        toggleMaxState();
}

} // namespace frameless

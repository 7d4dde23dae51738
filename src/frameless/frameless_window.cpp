/*
 * Gives a window without system frame its title bar and its resize borders. The bar is kept as
 * wide as the window on each resize event. From the first show the widget filters its native
 * window's mouse events: edgesAt() turns a position into edges, which choose the cursor on a move
 * and start a system resize on a left press.
 */
#include "frameless/frameless_window.h"

#include "frameless/title_bar.h"
#include "frameless/window_effect.h"

#include <QMouseEvent>
#include <QWindow>

namespace frameless {
namespace {

constexpr int BORDER = 5; // grab width of the resize borders, px

} // namespace

FramelessWindow::FramelessWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_windowEffect(new WindowEffect(this))
{
    // resizeEvent() uses m_titleBar without a null check, so a bar has to be in place before the
    // first resize event.
    setTitleBar(new TitleBar(this));
    resize(500, 500);
}

// The new bar must not be null. Passing the current bar again changes nothing, which also keeps it
// from being deleted below.
void FramelessWindow::setTitleBar(TitleBar *titleBar)
{
    if (m_titleBar == titleBar)
        return;
    delete m_titleBar;
    m_titleBar = titleBar;
    titleBar->setParent(this);
    titleBar->raise();
    titleBar->resize(width(), titleBar->height());
    // setParent() hides a widget when its parent changes, so the bar has to be shown again.
    titleBar->show();
}

void FramelessWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_titleBar->resize(width(), m_titleBar->height());
}

void FramelessWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The native window exists from the first show; its mouse events reach us before
    // any child widget sees them, so the borders work over the content too.
    if (!m_watchingHandle && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_watchingHandle = true;
    }
}

// In a 500 by 500 window, x below 5 is left and x from 495 up is right. The point (2, 497) gives
// left and bottom, hence the SizeBDiagCursor. No edges are given while resizing is off, or the
// window is maximised or full screen.
Qt::Edges FramelessWindow::edgesAt(const QPointF &pos) const
{
    Qt::Edges edges;
    if (!m_resizeEnabled || isMaximized() || isFullScreen())
        return edges;
    if (pos.x() < BORDER)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - BORDER)
        edges |= Qt::RightEdge;
    if (pos.y() < BORDER)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - BORDER)
        edges |= Qt::BottomEdge;
    return edges;
}

bool FramelessWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        auto *move = static_cast<QMouseEvent *>(event);
        if (move->buttons() == Qt::NoButton) {
            const Qt::Edges edges = edgesAt(move->position());
            if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
                setCursor(Qt::SizeFDiagCursor);
            else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
                setCursor(Qt::SizeBDiagCursor);
            else if (edges & (Qt::TopEdge | Qt::BottomEdge))
                setCursor(Qt::SizeVerCursor);
            else if (edges & (Qt::LeftEdge | Qt::RightEdge))
                setCursor(Qt::SizeHorCursor);
            else
                unsetCursor();
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        const Qt::Edges edges = edgesAt(press->position());
        // Returning true keeps the press from the widgets below, such as the title bar, which
        // would start a move. If the system refuses the resize, the press goes on as usual.
        if (press->button() == Qt::LeftButton && edges && windowHandle()->startSystemResize(edges))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace frameless

#pragma once

#include <QPoint>
#include <QWidget>

class QHBoxLayout;

namespace frameless {

class TitleBarButton;

// The caption strip of a frameless window: drag to move, double-click to maximise or
// restore, and the minimise, maximise and close buttons at the right. Subclasses add
// their icon and title to hBoxLayout() in front of the stretch.
class TitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit TitleBar(QWidget *parent);

    TitleBarButton *minButton() const { return m_minButton; }
    TitleBarButton *maxButton() const { return m_maxButton; }
    TitleBarButton *closeButton() const { return m_closeButton; }
    QHBoxLayout *hBoxLayout() const { return m_layout; }

    void setDoubleClickEnabled(bool enabled) { m_doubleClickEnabled = enabled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void toggleMaxState();

    QHBoxLayout *m_layout = nullptr;
    TitleBarButton *m_minButton = nullptr;
    TitleBarButton *m_maxButton = nullptr;
    TitleBarButton *m_closeButton = nullptr;
    bool m_doubleClickEnabled = true;
    // Set while the window is dragged by hand, where the system cannot move it.
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace frameless

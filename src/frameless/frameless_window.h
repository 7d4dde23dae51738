#pragma once

#include <QWidget>

namespace frameless {

class TitleBar;
class WindowEffect;

// A top-level window without the system frame: a replaceable title bar over its top
// edge, resizing from its borders, and a window-effect object for backdrops.
class FramelessWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FramelessWindow(QWidget *parent = nullptr);

    TitleBar *titleBar() const { return m_titleBar; }
    // Takes the bar over as a child, laid over the top edge; the old bar is deleted.
    void setTitleBar(TitleBar *titleBar);
    WindowEffect *windowEffect() const { return m_windowEffect; }
    void setResizeEnabled(bool enabled) { m_resizeEnabled = enabled; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Qt::Edges edgesAt(const QPointF &pos) const;

    TitleBar *m_titleBar = nullptr;
    WindowEffect *m_windowEffect = nullptr;
    bool m_resizeEnabled = true;
    bool m_watchingHandle = false;
};

} // namespace frameless

#pragma once

#include <QWidget>

namespace kit {

// Base of the items of a navigation pane. It keeps the compact, selected, pressed and
// hovered states, repaints on each change, is 40 x 36 while compact and 312 x 36 while
// expanded, and emits clicked(true) on every mouse release. An item that is not
// selectable never becomes the pane's current item.
class NavigationWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int COMPACT_WIDTH = 40;
    static constexpr int EXPAND_WIDTH = 312;

    explicit NavigationWidget(bool isSelectable, QWidget *parent = nullptr);

    bool isSelectable() const { return m_selectable; }
    bool isCompacted() const { return m_compacted; }
    bool isSelected() const { return m_selected; }
    bool isPressed() const { return m_pressed; }
    bool isHovered() const { return m_hovered; }

    virtual void setCompacted(bool compacted);
    void setSelected(bool selected);

signals:
    void clicked(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_selectable;
    bool m_compacted = true;
    bool m_selected = false;
    bool m_pressed = false;
    bool m_hovered = false;
};

} // namespace kit

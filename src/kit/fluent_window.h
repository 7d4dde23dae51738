#pragma once

#include "kit/navigation_panel.h"
#include "frameless/frameless_window.h"

class QStackedWidget;

namespace kit {

class NavigationPushButton;
class SplitTitleBar;

// The navigation window: a frameless window with the kit's title bar, a navigation pane
// at the left and a stack of pages. Each page is registered under its object name,
// which is its route key; the first page registered is shown first.
class FluentWindow : public frameless::FramelessWindow
{
    Q_OBJECT
public:
    explicit FluentWindow(QWidget *parent = nullptr);

    // Adds the page to the stack and an item for it to the pane; nullptr (and nothing
    // added) when the page has no object name or its name is taken.
    NavigationPushButton *addSubInterface(QWidget *interface, const QIcon &icon, const QString &text,
                                          NavigationItemPosition position = NavigationItemPosition::TOP);
    void switchTo(QWidget *interface);

    NavigationPanel *navigationInterface() const { return m_navigation; }
    QStackedWidget *stackedWidget() const { return m_stack; }

    // Mica shows on Windows 11 only; elsewhere the flag is kept and nothing changes.
    void setMicaEffectEnabled(bool enabled);
    bool isMicaEffectEnabled() const { return m_micaEnabled; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NavigationPanel *m_navigation = nullptr;
    QStackedWidget *m_stack = nullptr;
    bool m_micaEnabled = false;
};

} // namespace kit

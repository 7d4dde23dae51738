#pragma once

#include <QFrame>
#include <QHash>
#include <QPointer>

#include <functional>

class QIcon;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace kit {

class NavigationPushButton;
class NavigationWidget;

enum class NavigationItemPosition { TOP, SCROLL, BOTTOM };

// The side pane of a navigation window: a menu button that expands and collapses it,
// then items in three sections (top, a scrolling middle, bottom). Items are found by
// route key; clicking a selectable item makes it current, then runs its handler.
class NavigationPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int COMPACT_PANE_WIDTH = 48;
    static constexpr int EXPAND_PANE_WIDTH = 320;

    explicit NavigationPanel(QWidget *parent = nullptr);

    NavigationPushButton *addItem(const QString &routeKey, const QIcon &icon, const QString &text,
                                  std::function<void()> onClick, bool selectable = true,
                                  NavigationItemPosition position = NavigationItemPosition::TOP);
    // Takes the widget over; false (and the widget is deleted) when the key is taken.
    bool addWidget(const QString &routeKey, NavigationWidget *widget, std::function<void()> onClick,
                   NavigationItemPosition position = NavigationItemPosition::TOP);
    void addSeparator(NavigationItemPosition position = NavigationItemPosition::TOP);

    NavigationWidget *widget(const QString &routeKey) const;
    // The route keys of the items of a section, top to bottom (separators excluded).
    QStringList routeKeys(NavigationItemPosition position) const;
    // Every item of a section, separators included, top to bottom.
    QList<NavigationWidget *> sectionWidgets(NavigationItemPosition position) const;

    QString currentRouteKey() const { return m_current; }
    void setCurrentItem(const QString &routeKey);

    bool isExpanded() const { return m_expanded; }
    void expand(bool animated = true);
    void collapse(bool animated = true);
    void toggle();

signals:
    void displayModeChanged(bool expanded);

private:
    QVBoxLayout *layoutOf(NavigationItemPosition position) const;
    void insertWidget(NavigationWidget *widget, NavigationItemPosition position);
    void setItemsCompacted(bool compacted);

    NavigationPushButton *m_menuButton = nullptr;
    QVBoxLayout *m_topLayout = nullptr;
    QVBoxLayout *m_scrollLayout = nullptr;
    QVBoxLayout *m_bottomLayout = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QVariantAnimation *m_widthAnimation = nullptr;
    QHash<QString, QPointer<NavigationWidget>> m_items;
    QList<QPointer<NavigationWidget>> m_all; // every item and separator, for compacting
    QString m_current;
    bool m_expanded = false;
};

} // namespace kit

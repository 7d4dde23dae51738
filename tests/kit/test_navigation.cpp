/*
 * Drives the navigation pane by clicks and calls, first alone and then inside a window. Each item
 * is known by a route key, which is used to look up its widget and to report the current one. In
 * the window the key is the page's object name, so the page stack and the pane must agree after
 * every switch.
 */
#include "kit/fluent_icon.h"
#include "kit/fluent_window.h"
#include "kit/navigation_panel.h"
#include "kit/navigation_push_button.h"

#include <QStackedWidget>
#include <QTest>

class TestNavigation : public QObject
{
    Q_OBJECT
private slots:
    void itemsAndCurrent()
    {
        kit::NavigationPanel pane;
        int clicks = 0;
        QVERIFY(pane.addItem(QStringLiteral("a"), kit::icon(kit::FluentIcon::HOME), QStringLiteral("A"), {}));
        // The last argument makes the item unselectable: a click runs the handler but leaves the
        // current key alone.
        QVERIFY(pane.addItem(QStringLiteral("b"), kit::icon(kit::FluentIcon::TAG), QStringLiteral("B"),
                             [&clicks] { ++clicks; }, false));
        // A key already in use is refused, and the first item keeps it.
        QVERIFY(!pane.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("again"), {}));
        pane.show();
        QTest::mouseClick(pane.widget(QStringLiteral("a")), Qt::LeftButton);
        QCOMPARE(pane.currentRouteKey(), QStringLiteral("a"));
        // Not selectable: runs its handler, changes nothing.
        QTest::mouseClick(pane.widget(QStringLiteral("b")), Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QCOMPARE(pane.currentRouteKey(), QStringLiteral("a"));
        QVERIFY(pane.widget(QStringLiteral("a"))->isSelected());
        QVERIFY(!pane.widget(QStringLiteral("b"))->isSelected());
    }

    void expandAndCollapse()
    {
        kit::NavigationPanel pane;
        pane.addItem(QStringLiteral("a"), QIcon(), QStringLiteral("A"), {});
        pane.addSeparator(kit::NavigationItemPosition::BOTTOM);
        kit::NavigationWidget *item = pane.widget(QStringLiteral("a"));
        QCOMPARE(item->size(), QSize(40, 36));
        QVERIFY(item->isCompacted());
        pane.expand(false);
        // Expanding with false takes effect at once, so no waiting is needed here.
        QCOMPARE(item->size(), QSize(312, 36));
        QCOMPARE(pane.width(), kit::NavigationPanel::EXPAND_PANE_WIDTH);
        pane.collapse();
        // Collapsing may take a while, so both sizes are polled. The pane is awaited first, then
        // the item.
        QTRY_COMPARE(pane.width(), kit::NavigationPanel::COMPACT_PANE_WIDTH);
        QTRY_COMPARE(item->size(), QSize(40, 36));
        // Items added to an expanded pane come expanded.
        pane.expand(false);
        pane.addItem(QStringLiteral("late"), QIcon(), QStringLiteral("L"), {});
        QCOMPARE(pane.widget(QStringLiteral("late"))->width(), 312);
    }

    void windowRegistersPagesByObjectName()
    {
        kit::FluentWindow window;
        QWidget first;
        QWidget second;
        QWidget unnamed;
        first.setObjectName(QStringLiteral("first"));
        second.setObjectName(QStringLiteral("second"));
        QVERIFY(window.addSubInterface(&first, QIcon(), QStringLiteral("1")));
        QVERIFY(window.addSubInterface(&second, QIcon(), QStringLiteral("2"), kit::NavigationItemPosition::BOTTOM));
        // A page without an object name has no key and is refused; the count below shows that it
        // did not reach the stack either.
        QVERIFY(!window.addSubInterface(&unnamed, QIcon(), QStringLiteral("3")));
        QCOMPARE(window.stackedWidget()->count(), 2);
        // The first page added becomes current, and adding the second does not change that.
        QCOMPARE(window.stackedWidget()->currentWidget(), &first);
        QCOMPARE(window.navigationInterface()->currentRouteKey(), QStringLiteral("first"));
        window.switchTo(&second);
        QCOMPARE(window.navigationInterface()->currentRouteKey(), QStringLiteral("second"));
        // removeWidget() does not delete the page. These are locals declared after the window, so
        // they are destroyed by their scope, before it.
        window.stackedWidget()->removeWidget(&first);
        window.stackedWidget()->removeWidget(&second);
    }
};

QTEST_MAIN(TestNavigation)
#include "test_navigation.moc"

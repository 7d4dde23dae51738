/*
 * Checks the main window's pages, navigation, placement, closing question and overlays, and the
 * avatar item both inside the window and alone. Window tests click real navigation widgets and
 * compare the page stack with the current route key; the avatar's look is tested by sampling
 * pixels of a rendered image. The store is started once for the whole run, while the dark theme is
 * restored before each test. Unsaved captions live in the shared folder_state(), which the closing
 * tests reset themselves.
 */
#include "app_fixture.h"

#include "Main_UI.h"
#include "modules/avatar_widget.h"
#include "modules/home/card_deck_widget.h"
#include "modules/image_cropper/image_cropper_app.h"
#include "modules/settings/setting_interface.h"
#include "modules/tag_manager/folder_state.h"
#include "modules/tag_manager/tag_manager_widget.h"
#include "kit/navigation_panel.h"
#include "kit/navigation_separator.h"
#include "kit/info_bar.h"
#include "kit/popup_recorder.h"
#include "frameless/title_bar.h"
#include "frameless/title_bar_button.h"

#include "common/widget_fixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QToolTip>

namespace {

// Returns true at the first pixel whose alpha is above 100, which leaves out faint paint such as
// the avatar's hover fill of alpha 10. QRect's bottom() and right() are the last row and column
// inside it, hence <=. An empty area runs no loop and gives false. The area must lie inside the
// image.
bool hasInk(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).alpha() > 100)
                return true;
    return false;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
    AppFixture m_app;

private slots:
    void initTestCase() { m_app.startStore(); }
    // The theme is shared by the whole process, so a test that ends in the light theme would
    // otherwise pass it on.
    void init() { kit::setTheme(kit::Theme::DARK); }

    void pagesAndNavigation()
    {
        Window w;
        QCOMPARE(w.objectName(), QStringLiteral("mainWindow"));
        QCOMPARE(w.windowTitle(), QStringLiteral("QUORBEL TOOLBOX"));
        QCOMPARE(w.size(), QSize(1200, 800));
        QCOMPARE(w.deckWidget->objectName(), QStringLiteral("deckWidget"));
        QCOMPARE(w.tagManagementInterface->objectName(), QStringLiteral("tagManagementInterface"));
        QCOMPARE(w.imageCroppingInterface->objectName(), QStringLiteral("imageCroppingInterface"));
        QCOMPARE(w.settingInterface->objectName(), QStringLiteral("settingInterface"));
        // The casts give the list one element type. A page whose window() is not w would be a
        // top-level window of its own instead of part of the stack.
        for (QWidget *page : {static_cast<QWidget *>(w.deckWidget), static_cast<QWidget *>(w.tagManagementInterface),
                              static_cast<QWidget *>(w.imageCroppingInterface),
                              static_cast<QWidget *>(w.settingInterface)})
            QCOMPARE(page->window(), &w);

        kit::NavigationPanel *pane = w.navigationInterface();
        QCOMPARE(pane->routeKeys(kit::NavigationItemPosition::TOP),
                 (QStringList{QStringLiteral("deckWidget"), QStringLiteral("tagManagementInterface"),
                              QStringLiteral("imageCroppingInterface")}));
        const QList<kit::NavigationWidget *> top = pane->sectionWidgets(kit::NavigationItemPosition::TOP);
        // Three route keys but four widgets: the separator after the home item takes a place in
        // the section and has no key.
        QCOMPARE(top.size(), 4);
        QVERIFY(qobject_cast<kit::NavigationSeparator *>(top.at(1)));
        QCOMPARE(pane->routeKeys(kit::NavigationItemPosition::BOTTOM),
                 (QStringList{QStringLiteral("avatar"), QStringLiteral("settingInterface")}));
        QVERIFY(qobject_cast<AvatarWidget *>(pane->widget(QStringLiteral("avatar"))));

        QCOMPARE(w.stackedWidget()->currentWidget(), w.deckWidget);
        QCOMPARE(pane->currentRouteKey(), QStringLiteral("deckWidget"));
        QVERIFY(pane->widget(QStringLiteral("deckWidget"))->isSelected());
        // Constructing the window does not show it; the caller decides when.
        QVERIFY(!w.isVisible());
    }

    void placedFromTheDesktopOrigin()
    {
        Window w;
        // Half of the 1200 x 800 window is taken from half of the available size, so an 800 x 600
        // screen gives (-200, -100). The area's own x and y are not added, so a panel at the top
        // or left does not shift the window by its full thickness.
        const QRect area = QApplication::screens().at(0)->availableGeometry();
        // 800 x 600 offscreen: 400 - 600 and 300 - 400, above and left of the screen.
        QCOMPARE(w.pos(), QPoint(area.width() / 2 - 600, area.height() / 2 - 400));
    }

    void itemsSwitchPages()
    {
        Window w;
        w.show();
        // One click has to move both the stack and the route key; checking one alone would miss an
        // item highlighted over the wrong page.
        QTest::mouseClick(w.navigationInterface()->widget(QStringLiteral("imageCroppingInterface")), Qt::LeftButton);
        QCOMPARE(w.stackedWidget()->currentWidget(), w.imageCroppingInterface);
        QCOMPARE(w.navigationInterface()->currentRouteKey(), QStringLiteral("imageCroppingInterface"));
    }

    void avatarOpensTheSupportBox_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes opens the author's page") << true;
        QTest::newRow("cancel opens nothing") << false;
    }
    void avatarOpensTheSupportBox()
    {
        QFETCH(bool, yes);
        Window w;
        w.show();
        // Leaves the start page first. If the avatar click reset the navigation, the window would
        // fall back to another page and the checks at the end would see it.
        QTest::mouseClick(w.navigationInterface()->widget(QStringLiteral("tagManagementInterface")), Qt::LeftButton);
        UrlCatcher urls;
        kit::PopupRecorder popups;
        // Queued ahead of the click because the box is asked and answered while the click is being
        // handled, and the results are read right after it.
        popups.queueAnswer(yes);

        QTest::mouseClick(w.navigationInterface()->widget(QStringLiteral("avatar")), Qt::LeftButton);
        QCOMPARE(popups.messageBoxes.size(), 1);
        const kit::PopupRecorder::MessageBoxShown &box = popups.messageBoxes.first();
        QCOMPARE(box.title, QStringLiteral("支持作者🥰"));
        // Just the start and the end are compared, so the wording between them may change without
        // breaking the test.
        QVERIFY(box.content.startsWith(QStringLiteral("个人开发不易，如果这个项目帮助到了您")));
        QVERIFY(box.content.endsWith(QStringLiteral("您的支持就是作者开发和维护项目的动力🚀")));
        QCOMPARE(box.yesText, QStringLiteral("来啦老弟"));
        QCOMPARE(box.cancelText, QStringLiteral("下次一定"));
        QCOMPARE(box.parent.data(), &w);
        // Counts opened addresses without checking which one it was.
        QCOMPARE(urls.opened.size(), yes ? 1 : 0);
        // The avatar is no page: the shown page and its item stay.
        QCOMPARE(w.stackedWidget()->currentWidget(), w.tagManagementInterface);
        QCOMPARE(w.navigationInterface()->currentRouteKey(), QStringLiteral("tagManagementInterface"));
        QVERIFY(!w.navigationInterface()->widget(QStringLiteral("avatar"))->isSelected());
    }

    void closingPrintsAndCloses()
    {
        // Drops entries that another test may have left, since one unsaved file is enough to bring
        // up the question.
        resetFolderStateForTests();
        kit::PopupRecorder popups; // nothing unsaved: no question
        Window w;
        w.show();
        m_app.lines.clear();
        // close() returns true when the window accepted the close event.
        QVERIFY(w.close());
        QCOMPARE(m_app.lines, QStringList{QStringLiteral("主窗口正在关闭，开始执行全局清理程序...")});
        QVERIFY(!w.isVisible());
        QVERIFY(popups.messageBoxes.isEmpty());
    }

    void closingAsksWhileCaptionsAreUnsaved_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("OK quits without saving") << true;
        QTest::newRow("Cancel keeps the window") << false;
    }
    void closingAsksWhileCaptionsAreUnsaved()
    {
        QFETCH(bool, quit);
        resetFolderStateForTests();
        // Three entries, two of them true: the message must say 2, so it counts the files marked
        // unsaved and not the size of the map.
        folder_state().unsaved_changes.set(QStringLiteral("/pictures/a.txt"), true);
        folder_state().unsaved_changes.set(QStringLiteral("/pictures/b.txt"), true);
        folder_state().unsaved_changes.set(QStringLiteral("/pictures/c.txt"), false);
        Window w;
        w.show();
        m_app.lines.clear();
        kit::PopupRecorder popups;
        popups.queueAnswer(quit);

        // A refused close event makes close() return false, so the return value equals the queued
        // answer.
        QCOMPARE(w.close(), quit);
        QCOMPARE(popups.messageBoxes.size(), 1);
        QCOMPARE(popups.messageBoxes.first().title, QStringLiteral("未保存的更改"));
        QCOMPARE(popups.messageBoxes.first().content,
                 QStringLiteral("有 2 个标签文件的更改尚未保存，退出将丢失这些更改。是否不保存就退出？"));
        QCOMPARE(popups.messageBoxes.first().parent.data(), &w);
        QCOMPARE(w.isVisible(), !quit);
        // The clean-up line is printed on quitting alone. After Cancel there is none, so the
        // question comes before the clean-up begins.
        QCOMPARE(m_app.lines.size(), quit ? 1 : 0);
        QVERIFY(folder_state().unsaved_changes.any()); // nothing is saved or dropped by asking
        // The marks outlive the window and would make later tests ask again.
        resetFolderStateForTests();
    }

    void infoBarsLeaveTheTitleBarButtonsFree()
    {
        Window w;
        w.show();
        // Button and bar positions are meaningful only after the layout has run.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const kit::InfoBar *bar = kit::InfoBar::success(QStringLiteral("保存成功"), QStringLiteral("a.txt 已保存"), &w);
        const frameless::TitleBar *title = w.titleBar();
        for (const QWidget *button : {static_cast<const QWidget *>(title->minButton()),
                                      static_cast<const QWidget *>(title->maxButton()),
                                      static_cast<const QWidget *>(title->closeButton())}) {
            // A button's own geometry is relative to its parent, whereas the info bar's is
            // relative to the window. Mapping the button's corner to w puts both in the same
            // coordinates.
            const QRect onWindow(button->mapTo(&w, QPoint(0, 0)), button->size());
            QVERIFY(!bar->geometry().intersects(onWindow));
        }
        // bottom() is the last row inside the title bar, so a bar 48 px high at y 0 gives 47 as
        // the smallest y allowed.
        QVERIFY(bar->y() >= title->geometry().bottom());
    }

    // The page stack's transparent background rule does not reach the tooltips of the pages'
    // widgets: the tip has a background to read its text on.
    void pageTooltipsStayReadable()
    {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A child of the page, so it inherits the style rules under test and is deleted along with
        // the page.
        auto *label = new QLabel(QStringLiteral("x"), w.imageCroppingInterface);
        label->setToolTip(QStringLiteral("删除这张图片"));
        label->show();
        const QPoint at = label->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
        // Sending the help event directly skips the hover delay and does not depend on where the
        // real cursor is.
        QCoreApplication::sendEvent(label, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("删除这张图片"));
        QWidget *tip = nullptr;
        // QToolTip hands out no pointer to its widget, so the tip is looked for among the visible
        // top-level windows by window type.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->windowType() == Qt::ToolTip && widget->isVisible())
                tip = widget;
        QVERIFY(tip);
        // Two pixels from the left edge at mid-height, beside the text, so the background itself
        // is sampled; 255 means fully opaque.
        QCOMPARE(tip->grab().toImage().pixelColor(2, tip->height() / 2).alpha(), 255);
        // Keeps the tip from staying open into the next test.
        QToolTip::hideText();
    }

    void avatarPainting_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QSize>("size");
        QTest::newRow("compact") << true << QSize(40, 36);
        QTest::newRow("expanded") << false << QSize(312, 36);
    }
    void avatarPainting()
    {
        QFETCH(bool, compact);
        QFETCH(QSize, size);
        AvatarWidget avatar;
        QCOMPARE(avatar.avatar.size(), QSize(24, 24));
        avatar.setCompacted(compact);
        QCOMPARE(avatar.size(), size);
        const QImage image = render(avatar);
        // The round picture, its top-left at (8, 6): the centre is drawn, the square's corner is not.
        QVERIFY(image.pixelColor(20, 18).alpha() > 200);
        // The 24 px picture has its centre at (8 + 12, 6 + 12) = (20, 18) and a radius of 12. This
        // point is 11 px off both ways, about 15.6 px from the centre: inside the square but
        // outside the circle.
        QCOMPARE(image.pixelColor(9, 7).alpha(), 0);
        QCOMPARE(image.pixelColor(2, 2).alpha(), 0); // no fill while not hovered
        // The name starts at x 44 and may reach 44 + 268 = 312, the expanded width. The compact
        // image is 40 px wide, so the intersection is empty and hasInk() returns false.
        QCOMPARE(hasInk(image, QRect(44, 0, 268, 36).intersected(image.rect())), !compact);
    }

    // The name's colour comes from the avatar's style sheet and follows a theme switch.
    void avatarNameColour()
    {
        AvatarWidget avatar;
        avatar.setCompacted(false);
        // Finds the most opaque pixel in the name's area. Letter edges are blended and weak, so
        // the strongest pixel carries the text colour most exactly. The mask removes the alpha
        // byte and leaves the plain rrggbb value.
        auto inkOfName = [&avatar] {
            const QImage image = render(avatar);
            QColor best(0, 0, 0, 0);
            for (int y = 0; y < 36; ++y)
                for (int x = 44; x < 200; ++x)
                    if (image.pixelColor(x, y).alpha() > best.alpha())
                        best = image.pixelColor(x, y);
            return best.rgb() & 0xffffff;
        };
        QCOMPARE(inkOfName(), QRgb(0xffffff));
        // The same widget is kept, so the new colour shows that it restyles itself without being
        // rebuilt.
        kit::setTheme(kit::Theme::LIGHT);
        QCOMPARE(inkOfName(), QRgb(0x191919));
    }

    void avatarHoverAndPress_data()
    {
        QTest::addColumn<kit::Theme>("theme");
        QTest::addColumn<QRgb>("fill");
        QTest::newRow("dark: white") << kit::Theme::DARK << QRgb(0xffffff);
        QTest::newRow("light: black") << kit::Theme::LIGHT << QRgb(0x000000);
    }
    void avatarHoverAndPress()
    {
        QFETCH(kit::Theme, theme);
        QFETCH(QRgb, fill);
        kit::setTheme(theme);
        AvatarWidget avatar;
        avatar.show();
        // Enter and leave events are sent by hand, so hovering does not depend on the real cursor.
        QEnterEvent enter(QPointF(20, 18), QPointF(20, 18), QPointF(20, 18));
        QApplication::sendEvent(&avatar, &enter);
        QVERIFY(avatar.isHovered());
        QImage image = render(avatar);
        // Row 33 lies below the picture, which ends at 6 + 24 = 30, so just the hover fill is seen
        // here.
        const QColor corner = image.pixelColor(20, 33);
        QCOMPARE(corner.alpha(), 10);
        QCOMPARE(corner.rgb() & 0xffffff, fill);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0); // the corners are rounded

        QTest::mousePress(&avatar, Qt::LeftButton, {}, QPoint(20, 18));
        image = render(avatar);
        // Accepts 176 to 182, which is below the alpha of over 200 the same point has at rest in
        // avatarPainting().
        QVERIFY(qAbs(image.pixelColor(20, 18).alpha() - 179) <= 3);
        // Leaving ends the press and the fill at once.
        QEvent leave(QEvent::Leave);
        // No release is sent before this, so leaving alone has to clear the pressed state.
        QApplication::sendEvent(&avatar, &leave);
        QVERIFY(!avatar.isPressed() && !avatar.isHovered());
        QCOMPARE(render(avatar).pixelColor(20, 33).alpha(), 0);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"

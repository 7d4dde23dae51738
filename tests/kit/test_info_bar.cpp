/*
 * Shows info bars on plain and frameless windows and checks what they report, where they lie and
 * when they go. Some tests read a PopupRecorder, which notes the arguments of each bar made while
 * it is in scope; the others measure the real geometry. Bars at one position form a stack: 24
 * pixels of margin, then 16 between neighbours. A duration of -1 keeps a bar open, so that the
 * layout tests don't race against a timer.
 */
#include "kit/info_bar.h"
#include "kit/popup_recorder.h"
#include "frameless/frameless_window.h"
#include "frameless/title_bar.h"
#include "frameless/title_bar_button.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

class TestInfoBar : public QObject
{
    Q_OBJECT
private slots:
    void recordsWhatWasShown_data()
    {
        QTest::addColumn<kit::InfoBarIcon>("kind");
        QTest::newRow("information") << kit::InfoBarIcon::INFORMATION;
        QTest::newRow("success") << kit::InfoBarIcon::SUCCESS;
        QTest::newRow("warning") << kit::InfoBarIcon::WARNING;
        QTest::newRow("error") << kit::InfoBarIcon::ERROR;
    }
    void recordsWhatWasShown()
    {
        QFETCH(kit::InfoBarIcon, kind);
        QWidget host;
        // The recorder has to exist before make() runs, or the bar would not be noted.
        kit::PopupRecorder recorder;
        kit::InfoBar *bar = kit::InfoBar::make(kind, QStringLiteral("标题"), QStringLiteral("内容"), &host,
                                               kit::InfoBar::DEFAULT_DURATION, kit::InfoBarPosition::TOP_RIGHT,
                                               Qt::Horizontal, true);
        QCOMPARE(bar->iconKind(), kind);
        QCOMPARE(recorder.infoBars.size(), 1);
        const kit::PopupRecorder::InfoBarShown &shown = recorder.infoBars.first();
        QCOMPARE(shown.kind, kind);
        QCOMPARE(shown.title, QStringLiteral("标题"));
        QCOMPARE(shown.content, QStringLiteral("内容"));
        // DEFAULT_DURATION went in above, so this pins its value to 1000 ms.
        QCOMPARE(shown.duration, 1000);
        QCOMPARE(shown.position, kit::InfoBarPosition::TOP_RIGHT);
        QCOMPARE(shown.parent.data(), &host);
    }

    void defaultsAreTopRightForOneSecond()
    {
        QWidget host;
        kit::PopupRecorder recorder;
        kit::InfoBar::success(QStringLiteral("t"), QStringLiteral("c"), &host);
        QCOMPARE(recorder.infoBars.first().duration, 1000);
        QCOMPARE(recorder.infoBars.first().position, kit::InfoBarPosition::TOP_RIGHT);
        QVERIFY(recorder.infoBars.first().closable);
        QCOMPARE(recorder.infoBars.first().orient, Qt::Horizontal);
    }

    void barsStackAndFollowTheParent()
    {
        QWidget host;
        host.resize(900, 600);
        host.show();
        kit::InfoBar *first = kit::InfoBar::info(QStringLiteral("一"), QStringLiteral("first"), &host, -1);
        kit::InfoBar *second = kit::InfoBar::warning(QStringLiteral("二"), QStringLiteral("second"), &host, -1);
        // QRect::right() is the last column inside the rectangle, hence the extra 1: a 900 wide
        // host gives 875.
        QCOMPARE(first->geometry().right(), 900 - 24 - 1);
        QCOMPARE(first->y(), 24);
        // With a first bar 50 high, the second would start at 24 + 50 + 16 = 90.
        QCOMPARE(second->y(), 24 + first->height() + 16);
        QCOMPARE(second->geometry().right(), 900 - 24 - 1);

        host.resize(1200, 600);
        // A plain compare, without waiting: the bars must have moved by the time resize() returns.
        QCOMPARE(first->geometry().right(), 1200 - 24 - 1);

        kit::InfoBar *top = kit::InfoBar::error(QStringLiteral("三"), QStringLiteral("top"), &host, -1,
                                                kit::InfoBarPosition::TOP);
        // 600 is half of the new width. One pixel of tolerance covers the rounding of the centre.
        QVERIFY(qAbs(top->geometry().center().x() - 600) <= 1);
        // Two bars already stand at TOP_RIGHT, yet this one starts at the margin: each position
        // has a stack of its own.
        QCOMPARE(top->y(), 24);

        // The one above closes: the other moves up.
        first->close();
        // Polled, because the move need not be finished when close() returns.
        QTRY_COMPARE(second->y(), 24);
    }

    void cornerBarsStayBelowTheTitleBar_data()
    {
        QTest::addColumn<kit::InfoBarPosition>("position");
        QTest::addColumn<bool>("below");
        QTest::newRow("top right") << kit::InfoBarPosition::TOP_RIGHT << true;
        QTest::newRow("top left") << kit::InfoBarPosition::TOP_LEFT << true;
        // The centred position ignores the title bar and keeps the plain margin of 24.
        QTest::newRow("top centre") << kit::InfoBarPosition::TOP << false;
    }
    void cornerBarsStayBelowTheTitleBar()
    {
        QFETCH(kit::InfoBarPosition, position);
        QFETCH(bool, below);
        frameless::FramelessWindow window;
        // A fixed height makes the expected offset 48 + 24 = 72, whatever the title bar's own
        // default is.
        window.titleBar()->setFixedHeight(48);
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        kit::InfoBar *first = kit::InfoBar::make(kit::InfoBarIcon::SUCCESS, QStringLiteral("保存成功"),
                                                 QStringLiteral("a.txt 已保存"), &window, -1, position,
                                                 Qt::Horizontal, true);
        kit::InfoBar *second = kit::InfoBar::make(kit::InfoBarIcon::ERROR, QStringLiteral("部分保存失败"),
                                                  QStringLiteral("1 个文件无法写入"), &window, -1, position,
                                                  Qt::Horizontal, true);
        QCOMPARE(first->y(), below ? 48 + 24 : 24);
        // bottom() is the last row inside the bar, so adding 1 gives the first free row. A bar at
        // 72 with height 50 ends at 121, and the next starts at 138.
        QCOMPARE(second->y(), first->geometry().bottom() + 1 + 16);
        if (below) {
            frameless::TitleBar *bar = window.titleBar();
            for (QWidget *button : {static_cast<QWidget *>(bar->minButton()), static_cast<QWidget *>(bar->maxButton()),
                                    static_cast<QWidget *>(bar->closeButton())}) {
                // The buttons may be nested inside the title bar, so they are mapped to the
                // window, the system in which the bar's geometry is given.
                const QRect onWindow(button->mapTo(&window, QPoint(0, 0)), button->size());
                QVERIFY(!first->geometry().intersects(onWindow));
            }
        }
        // Without a title bar the margin counts from the top edge.
        QWidget plain;
        plain.resize(900, 600);
        plain.show();
        QCOMPARE(kit::InfoBar::info(QStringLiteral("t"), QStringLiteral("c"), &plain, -1, position)->y(), 24);
    }

    void wrappedTextBreaksLongWords()
    {
        // A file name far wider than a narrow vertical bar, with no place to break at a word.
        QWidget host;
        // 4 times 20 characters plus the extension make 84 characters without a space.
        const QString name = QStringLiteral("IMG_20240101_123456_").repeated(4) + QStringLiteral(".jpg");
        kit::InfoBar *bar = kit::InfoBar::make(kit::InfoBarIcon::ERROR, QStringLiteral("加载失败"),
                                               QStringLiteral("图片加载失败: ") + name, &host, -1,
                                               kit::InfoBarPosition::NONE, Qt::Vertical, false);
        host.show();
        // With NONE the test places the bar itself. The height is the one the bar asks for at this
        // width, so a wrong heightForWidth() shows up as cut text below.
        bar->setGeometry(0, 0, 200, bar->heightForWidth(200));
        QLabel *content = nullptr;
        for (QLabel *label : bar->findChildren<QLabel *>())
            if (label->text().endsWith(name))
                content = label;
        QVERIFY(content);
        QVERIFY(bar->rect().contains(content->geometry()));
        // As many lines as the name needs at the label's width, all inside the bar.
        const int lines = content->fontMetrics().horizontalAdvance(name) / content->width() + 1;
        QVERIFY2(content->height() >= lines * content->fontMetrics().height(),
                 qPrintable(QStringLiteral("%1 px for %2 lines").arg(content->height()).arg(lines)));
        QCOMPARE(bar->content(), QStringLiteral("图片加载失败: ") + name);
    }

    void closesAfterItsDuration()
    {
        QWidget host;
        host.resize(600, 400);
        host.show();
        // A QPointer turns null when its object is destroyed, so the wait below proves that the
        // bar is deleted and not merely hidden.
        QPointer<kit::InfoBar> brief = kit::InfoBar::info(QStringLiteral("t"), QStringLiteral("c"), &host, 50);
        QPointer<kit::InfoBar> kept = kit::InfoBar::info(QStringLiteral("t"), QStringLiteral("c"), &host, -1);
        QTRY_VERIFY(!brief);
        QVERIFY(kept);
        // The remaining bar has moved up into the place of the one that expired.
        QCOMPARE(kept->y(), 24);
    }
};

QTEST_MAIN(TestInfoBar)
#include "test_info_bar.moc"

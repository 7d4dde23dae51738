/*
 * Checks the pager's index, its signal and the layout of its pips, mostly from tables of cases.
 * Page count and index are set first, and a QSignalSpy is attached only afterwards, so it counts
 * just the step under test. Users of the pager may rely on being notified even when the index
 * stays the same, so the exact number of signals matters as much as the value.
 */
#include "kit/pips_pager.h"

#include <QSignalSpy>
#include <QTest>

class TestPipsPager : public QObject
{
    Q_OBJECT

private slots:
    void setPageNumber_data();
    void setPageNumber();
    void setCurrentIndex_data();
    void setCurrentIndex();
    void windowFollowsCurrentPip_data();
    void windowFollowsCurrentPip();
    void clicks_data();
    void clicks();
};

void TestPipsPager::setPageNumber_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("notified");

    QTest::newRow("pages on a fresh pager") << 0 << 5 << 0 << true;
    // Setting the same count again still notifies, although the index stays 0.
    QTest::newRow("same number again, standing on 0") << 5 << 5 << 0 << true;
    // With no pages the index is -1, and this change is silent.
    QTest::newRow("no pages selects nothing") << 5 << 0 << -1 << false;
}

void TestPipsPager::setPageNumber()
{
    QFETCH(int, before);
    QFETCH(int, pages);
    QFETCH(int, expected);
    QFETCH(bool, notified);

    kit::HorizontalPipsPager pager;
    pager.setPageNumber(before);
    QSignalSpy changed(&pager, &kit::HorizontalPipsPager::currentIndexChanged);
    pager.setPageNumber(pages);
    QCOMPARE(pager.pageNumber(), pages);
    QCOMPARE(pager.currentIndex(), expected);
    QCOMPARE(changed.size(), notified ? 1 : 0);
    if (notified)
        QCOMPARE(changed.at(0).at(0).toInt(), expected);
}

void TestPipsPager::setCurrentIndex_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("notified");

    // The page relies on a notification for the index already shown.
    QTest::newRow("the current index") << 2 << 2 << true;
    QTest::newRow("another") << 4 << 4 << true;
    // Five pages allow 0 to 4. Requests outside are ignored, not clamped: the index stays 2 and no
    // signal is sent.
    QTest::newRow("negative") << -1 << 2 << false;
    QTest::newRow("past the end") << 5 << 2 << false;
}

void TestPipsPager::setCurrentIndex()
{
    QFETCH(int, requested);
    QFETCH(int, expected);
    QFETCH(bool, notified);

    kit::HorizontalPipsPager pager;
    pager.setPageNumber(5);
    pager.setCurrentIndex(2);
    QSignalSpy changed(&pager, &kit::HorizontalPipsPager::currentIndexChanged);
    pager.setCurrentIndex(requested);
    QCOMPARE(pager.currentIndex(), expected);
    QCOMPARE(changed.size(), notified ? 1 : 0);
}

void TestPipsPager::windowFollowsCurrentPip_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("first");

    QTest::newRow("fewer pages than pips") << 4 << 3 << 0;
    QTest::newRow("start") << 100000 << 0 << 0;
    // Ten pips are shown, and the current one has five before it: 50000 - 5 = 49995. Near the ends
    // the window stops at the limits, so the last one starts at 100000 - 10 = 99990.
    QTest::newRow("middle") << 100000 << 50000 << 49995;
    QTest::newRow("end") << 100000 << 99999 << 99990;
}

void TestPipsPager::windowFollowsCurrentPip()
{
    QFETCH(int, pages);
    QFETCH(int, current);
    QFETCH(int, first);

    kit::HorizontalPipsPager pager;
    // Sized before any pages are set, so the hint must leave room for the full row of pips.
    pager.resize(pager.sizeHint());
    pager.setPageNumber(pages);
    pager.setCurrentIndex(current);
    // Four pages give four pips, not ten.
    const int shown = std::min(pages, pager.visibleNumber());
    // For the rows that start at 0 this asks for pip -1, so pipRect() must answer with an empty
    // rectangle for indexes out of range too.
    QVERIFY(pager.pipRect(first - 1).isEmpty());
    QVERIFY(pager.pipRect(first + shown).isEmpty());
    QVERIFY(!pager.pipRect(current).isEmpty());
    // The pips stand side by side between the two buttons.
    QCOMPARE(pager.pipRect(first).left(), pager.previousButtonRect().right() + 1);
    QCOMPARE(pager.pipRect(first + shown - 1).right() + 1, pager.nextButtonRect().left());
    QVERIFY(pager.rect().contains(pager.nextButtonRect()));
}

void TestPipsPager::clicks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("expected");

    QTest::newRow("another pip") << "pip 5" << 5;
    // Clicking the pip already shown still has to notify once.
    QTest::newRow("the current pip") << "pip 3" << 3;
    QTest::newRow("previous") << "previous" << 2;
    QTest::newRow("next") << "next" << 4;
}

void TestPipsPager::clicks()
{
    QFETCH(QString, target);
    QFETCH(int, expected);

    kit::HorizontalPipsPager pager;
    pager.resize(400, 30);
    pager.setPageNumber(8);
    pager.setCurrentIndex(3);
    QSignalSpy changed(&pager, &kit::HorizontalPipsPager::currentIndexChanged);
    QRect rect;
    // The number follows the four characters of "pip ", so "pip 5" gives 5.
    if (target.startsWith(QLatin1String("pip")))
        rect = pager.pipRect(target.mid(4).toInt());
    else
        rect = target == QLatin1String("next") ? pager.nextButtonRect() : pager.previousButtonRect();
    QTest::mouseClick(&pager, Qt::LeftButton, {}, rect.center());
    QCOMPARE(pager.currentIndex(), expected);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), expected);
}

QTEST_MAIN(TestPipsPager)
#include "test_pips_pager.moc"

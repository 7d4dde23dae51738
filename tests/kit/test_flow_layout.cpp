/*
 * Checks a layout that fills rows from left to right and wraps when the next widget does not fit.
 * Most tests call heightForWidth() and setGeometry() directly on a host that is not shown, so
 * positions can be compared at once. The animated case also needs the event loop, because there a
 * later move takes time.
 */
#include "kit/flow_layout.h"

#include <QTest>
#include <QWidget>

namespace {

// A box of fixed size, as a link card is.
QWidget *box(QWidget *parent, QSize size = QSize(198, 220))
{
    auto *w = new QWidget(parent);
    w->setFixedSize(size);
    return w;
}

} // namespace

class TestFlowLayout : public QObject
{
    Q_OBJECT

private slots:
    void rowsWrapAtTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("perRow");
        QTest::addColumn<int>("height");
        // 36 + 198 + 12 + 198 + 36 = 480 fits 500; 690 fits 700.
        QTest::newRow("500: two a row, eight rows") << 500 << 2 << 20 + 8 * 220 + 7 * 20 + 36;
        // Three cards need 36 + 3 * 198 + 2 * 12 + 36 = 690. The 15 cards then make 5 rows, with 4
        // gaps between them.
        QTest::newRow("700: three a row, five rows") << 700 << 3 << 20 + 5 * 220 + 4 * 20 + 36;
        // A card wider than the layout still gets a row of its own, so the height is that of 15
        // rows.
        QTest::newRow("narrower than one card: one a row") << 100 << 1 << 20 + 15 * 220 + 14 * 20 + 36;
    }
    void rowsWrapAtTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, perRow);
        QFETCH(int, height);
        QWidget host;
        auto *layout = new kit::FlowLayout(&host);
        layout->setContentsMargins(36, 20, 36, 36);
        layout->setVerticalSpacing(20);
        layout->setHorizontalSpacing(12);
        QList<QWidget *> cards;
        for (int i = 0; i < 15; ++i) {
            cards << box(&host);
            layout->addWidget(cards.last());
        }
        QVERIFY(layout->hasHeightForWidth());
        QCOMPARE(layout->heightForWidth(width), height);

        layout->setGeometry(QRect(0, 0, width, height));
        for (int i = 0; i < 15; ++i) {
            // The remainder gives the column and the quotient the row. With three a row, card 4 is
            // in column 1 of row 1, at x = 36 + 210 = 246 and y = 20 + 240 = 260.
            const QPoint expected(36 + (i % perRow) * (198 + 12), 20 + (i / perRow) * (220 + 20));
            QCOMPARE(cards.at(i)->pos(), expected);
        }
    }

    void hiddenWidgetsTakeNoPlace()
    {
        QWidget host;
        auto *layout = new kit::FlowLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setHorizontalSpacing(5);
        layout->setVerticalSpacing(7);
        QWidget *a = box(&host, QSize(50, 10));
        QWidget *b = box(&host, QSize(50, 30));
        QWidget *c = box(&host, QSize(50, 10));
        layout->addWidget(a);
        layout->addWidget(b);
        layout->addWidget(c);
        b->hide();
        // 50 + 5 + 50 = 105 is an exact fit and still one row. The hidden widget's height of 30
        // must not count either.
        QCOMPARE(layout->heightForWidth(105), 10);
        layout->setGeometry(QRect(0, 0, 105, 10));
        QCOMPARE(c->pos(), QPoint(55, 0));
        // One pixel less and the last widget wraps to a second row.
        QCOMPARE(layout->heightForWidth(104), 10 + 7 + 10);
    }

    void takeAtGivesTheItemsBack()
    {
        QWidget host;
        auto *layout = new kit::FlowLayout(&host);
        QWidget *a = box(&host);
        layout->addWidget(a);
        QCOMPARE(layout->count(), 1);
        QLayoutItem *item = layout->takeAt(0);
        QCOMPARE(item->widget(), a);
        // takeAt() hands the item to the caller, who deletes it. The widget is not deleted with it
        // and still belongs to host.
        delete item;
        QCOMPARE(layout->count(), 0);
        // An index past the end gives null, which code that empties a layout in a loop relies on
        // to stop.
        QCOMPARE(layout->takeAt(0), nullptr);
        const QMargins m = layout->contentsMargins();
        // With no items left, the height is just the two margins.
        QCOMPARE(layout->heightForWidth(300), m.top() + m.bottom());
    }

    // Animated, the first placement is at once and a later move glides to the same place.
    void animatedMovesEndInPlace()
    {
        QWidget host;
        auto *layout = new kit::FlowLayout(&host, kit::FlowLayout::Motion::Animated);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setHorizontalSpacing(10);
        layout->setVerticalSpacing(10);
        layout->setAnimationDuration(60);
        QWidget *a = box(&host, QSize(100, 50));
        QWidget *b = box(&host, QSize(100, 50));
        layout->addWidget(a);
        layout->addWidget(b);
        // Both fit in one row, so the second box starts at 100 + 10 = 110.
        layout->setGeometry(QRect(0, 0, 300, 50));
        QCOMPARE(b->pos(), QPoint(110, 0));

        // Two boxes need 210, more than 150, so the second goes to the next row at y = 50 + 10 =
        // 60. The event loop has not run when its old position is checked.
        layout->setGeometry(QRect(0, 0, 150, 110));
        QCOMPARE(b->pos(), QPoint(110, 0)); // not jumped
        QTRY_COMPARE(b->geometry(), QRect(0, 60, 100, 50));
        // The first box keeps its place in both layouts, so it must not have moved.
        QCOMPARE(a->pos(), QPoint(0, 0));
    }
};

QTEST_MAIN(TestFlowLayout)
#include "test_flow_layout.moc"

/*
 * Checks a layout that puts each widget into the column that is shortest so far, using widgets
 * whose height is fixed and known. The expected numbers follow from a margin of 10 and a gap of
 * 15, with column positions truncated to whole pixels only at the end. Most tests call the layout
 * directly on a container that is never shown; the last one shows a window, because it relies on
 * Qt's event loop to lay out again after a removal.
 */
#include "modules/image_cropper/waterfall_layout.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// A widget of a fixed height for any width, remembering the widths it was asked about.
class Block : public QWidget
{
public:
    explicit Block(int height) : m_height(height) {}
    int heightForWidth(int width) const override
    {
        asked.append(width);
        return m_height;
    }
    // Mutable because heightForWidth is const but has to record the call.
    mutable QList<int> asked;

private:
    int m_height;
};

} // namespace

class TestWaterfallLayout : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void heightWithoutRoomOrParent();
    void setColumnsBounds_data();
    void setColumnsBounds();
    void minimumSize();
    void itemAccess();
    void takeAtDetachesTheWidget();
};

void TestWaterfallLayout::geometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<int>>("heights");
    QTest::addColumn<QList<QRect>>("rects");
    QTest::addColumn<int>("height");

    // The column width is (500 - 20 - 15) / 2 = 232.5, cut to 232, and the second left is 10 +
    // 247.5, cut to 257. The third block goes under the first at 10 + 100 + 15 = 125. The total
    // 225 is the taller column's 10 + 200 + 15, so it ends with a gap.
    QTest::newRow("two columns, shortest first") << 500 << 2 << QList<int>{100, 200, 50}
        << QList<QRect>{{10, 10, 232, 100}, {257, 10, 232, 200}, {10, 125, 232, 50}} << 225;
    // The exact width 216.67 is kept for the lefts: 10 + 2 × 231.67 gives 473. Adding up truncated
    // widths would give 472.
    QTest::newRow("three columns, truncated lefts") << 700 << 3 << QList<int>{40, 40, 40, 40}
        << QList<QRect>{{10, 10, 216, 40}, {241, 10, 216, 40}, {473, 10, 216, 40}, {10, 65, 216, 40}} << 120;
    QTest::newRow("equal heights fill left to right") << 500 << 2 << QList<int>{30, 30, 30}
        << QList<QRect>{{10, 10, 232, 30}, {257, 10, 232, 30}, {10, 55, 232, 30}} << 100;
    QTest::newRow("one column") << 300 << 1 << QList<int>{20, 20}
        << QList<QRect>{{10, 10, 280, 20}, {10, 45, 280, 20}} << 80;
    QTest::newRow("no items") << 500 << 2 << QList<int>{} << QList<QRect>{} << 10;
}

void TestWaterfallLayout::geometry()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(QList<int>, heights);
    QFETCH(QList<QRect>, rects);
    QFETCH(int, height);

    QWidget container;
    auto *layout = new WaterfallLayout(&container, columns);
    QList<Block *> blocks;
    for (int h : heights) {
        blocks.append(new Block(h));
        // Adding a widget makes the container its parent, so the blocks are deleted with the
        // container.
        layout->addWidget(blocks.last());
    }
    QList<QRect> before;
    for (const Block *block : blocks)
        before.append(block->geometry());
    QCOMPARE(layout->heightForWidth(width), height);
    for (int i = 0; i < blocks.size(); ++i)
        QCOMPARE(blocks[i]->geometry(), before[i]); // the query moves nothing
    layout->setGeometry(QRect(0, 0, width, height));
    for (int i = 0; i < blocks.size(); ++i) {
        QCOMPARE(blocks[i]->geometry(), rects[i]);
        // The last width asked about must be the final column width; a height obtained for another
        // width would not fit a widget that wraps.
        QCOMPARE(blocks[i]->asked.last(), rects[i].width());
    }
}

void TestWaterfallLayout::heightWithoutRoomOrParent()
{
    // A width leaving no column width places nothing and gives the top margin.
    QWidget container;
    auto *layout = new WaterfallLayout(&container, 2);
    auto *block = new Block(40);
    layout->addWidget(block);
    layout->setGeometry(QRect(0, 0, 500, 100));
    const QRect placed = block->geometry();
    // 34 - 20 - 15 leaves -1 for two columns, so there is no usable width.
    QCOMPARE(layout->heightForWidth(34), 10);
    layout->setGeometry(QRect(0, 0, 30, 100));
    // The block was placed by a normal pass first, so this shows that the narrow pass leaves the
    // old position alone.
    QCOMPARE(block->geometry(), placed);

    // Not installed on a widget, or no columns: nothing at all.
    WaterfallLayout loose;
    loose.addWidget(new Block(40));
    QCOMPARE(loose.heightForWidth(500), 0);
    QWidget other;
    // The constructor keeps 0 as given, whereas setColumns(0) on a layout with two columns stores
    // 1.
    auto *none = new WaterfallLayout(&other, 0);
    QCOMPARE(none->heightForWidth(500), 0);
}

void TestWaterfallLayout::setColumnsBounds_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("invalidates");

    QTest::newRow("new count") << 2 << 3 << 3 << true;
    QTest::newRow("same count") << 2 << 2 << 2 << false;
    QTest::newRow("zero stores one") << 2 << 0 << 1 << true;
    QTest::newRow("negative stores one") << 2 << -4 << 1 << true;
    // A request equal to the stored count changes nothing, so even 0 stays and is not raised to 1.
    QTest::newRow("zero kept when equal") << 0 << 0 << 0 << false;
}

void TestWaterfallLayout::setColumnsBounds()
{
    QFETCH(int, initial);
    QFETCH(int, requested);
    QFETCH(int, stored);
    QFETCH(bool, invalidates);

    QWidget container;
    auto *layout = new WaterfallLayout(&container, initial);
    QCOMPARE(layout->_columns, initial);
    layout->activate(); // clears the dirty state, so an invalidation shows in geometry()
    layout->setGeometry(QRect(1, 2, 3, 4));
    layout->setColumns(requested);
    QCOMPARE(layout->_columns, stored);
    // QLayout::invalidate resets the cached geometry.
    QCOMPARE(layout->geometry().isNull(), invalidates);
}

void TestWaterfallLayout::minimumSize()
{
    QWidget container;
    auto *layout = new WaterfallLayout(&container, 2);
    // An invalid QSize is -1 × -1; with a margin of 10 on both sides that makes 19.
    QCOMPARE(layout->minimumSize(), QSize(19, 19));
    QCOMPARE(layout->sizeHint(), QSize(19, 19));
    auto *a = new QWidget;
    a->setMinimumSize(30, 5);
    auto *b = new QWidget;
    b->setMinimumSize(10, 40);
    layout->addWidget(a);
    layout->addWidget(b);
    // Takes the largest minimum in each direction, not a sum: 30 + 20 wide from one widget and 40
    // + 20 high from the other.
    QCOMPARE(layout->minimumSize(), QSize(50, 60));
    QCOMPARE(layout->expandingDirections(), Qt::Orientations());
    QVERIFY(layout->hasHeightForWidth());
}

// An index out of range must give null and leave the items alone, since QLayout's callers walk the
// items until they get null.
void TestWaterfallLayout::itemAccess()
{
    QWidget container;
    auto *layout = new WaterfallLayout(&container, 2);
    layout->addWidget(new Block(1));
    QCOMPARE(layout->count(), 1);
    QVERIFY(layout->itemAt(0));
    QVERIFY(!layout->itemAt(-1));
    QVERIFY(!layout->itemAt(1));
    QVERIFY(!layout->takeAt(-1));
    QVERIFY(!layout->takeAt(1));
    QCOMPARE(layout->count(), 1);
}

void TestWaterfallLayout::takeAtDetachesTheWidget()
{
    QWidget container;
    auto *layout = new WaterfallLayout(&container, 1);
    auto *first = new Block(30);
    auto *second = new Block(30);
    layout->addWidget(first);
    layout->addWidget(second);
    container.resize(300, 200);
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));
    // Layout passes of a shown window run from posted events, so the position is polled. 55 is 10
    // + 30 + 15.
    QTRY_COMPARE(second->geometry().top(), 55);

    // takeAt hands the item to the caller, and the widget no longer has a parent to delete it, so
    // both need an owner here.
    std::unique_ptr<QLayoutItem> item(layout->takeAt(0));
    std::unique_ptr<QWidget> taken(item->widget());
    QCOMPARE(taken.get(), first);
    QCOMPARE(taken->parentWidget(), nullptr);
    // A visible widget without a parent would be a window of its own.
    QVERIFY(taken->isHidden());
    // The remaining block moves up to the top margin without any call from the test, so the
    // removal itself must have requested a new layout pass.
    QTRY_COMPARE(second->geometry().top(), 10);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestWaterfallLayout)
#include "test_waterfall_layout.moc"

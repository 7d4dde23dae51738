/*
 * Compares the view's selection settings with those of a plain QTreeView, then checks from pixels
 * how rows are marked. A grab is sampled at two places in a row: near the left edge for the accent
 * mark of a selected row, and near the right edge for the fill of the row under the mouse. Both
 * samples are taken afresh on each call, so the same helpers serve before and after a change.
 */
#include "kit/tree_view.h"

#include "kit/theme.h"
#include "kit/theme_tokens.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>

class TestTreeView : public QObject
{
    Q_OBJECT

private slots:
    void keepsQtSelectionDefaults();
    void selectionAndHoverFills_data();
    void selectionAndHoverFills();
};

void TestTreeView::keepsQtSelectionDefaults()
{
    // A plain view serves as the reference, so the expected values are Qt's own defaults and not
    // copied constants.
    QTreeView plain;
    kit::TreeView tree;
    QCOMPARE(tree.selectionMode(), plain.selectionMode());
    QCOMPARE(tree.selectionBehavior(), plain.selectionBehavior());
    QCOMPARE(tree.editTriggers(), plain.editTriggers());
}

void TestTreeView::selectionAndHoverFills_data()
{
    QTest::addColumn<kit::Theme>("theme");
    QTest::newRow("light") << kit::Theme::LIGHT;
    QTest::newRow("dark") << kit::Theme::DARK;
}

void TestTreeView::selectionAndHoverFills()
{
    QFETCH(kit::Theme, theme);
    kit::setTheme(theme);

    // Declared before the view, so it outlives it; a view does not own the model it is given.
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("关键词"), QStringLiteral("次数"), QStringLiteral("翻译")});
    for (const char *name : {"构图", "主体"}) {
        auto *category = new QStandardItem(QString::fromUtf8(name));
        category->appendRow({new QStandardItem(QStringLiteral("close-up")), new QStandardItem(QStringLiteral("3")),
                             new QStandardItem});
        model.appendRow({category, new QStandardItem(QStringLiteral("3")), new QStandardItem});
    }
    kit::TreeView tree;
    tree.setModel(&model);
    tree.resize(320, 240);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));

    // The point is 5 pixels from the viewport's left edge at half the row's height. It is mapped
    // to the tree because the grab includes the header and frame, then scaled to device pixels.
    auto markAt = [&](const QModelIndex &index) {
        const QRect row = tree.visualRect(index);
        const QPoint mark = tree.viewport()->mapTo(&tree, QPoint(5, row.center().y()));
        return tree.grab().toImage().pixelColor(mark * tree.devicePixelRatio());
    };
    const QModelIndex second = model.index(1, 0);
    QVERIFY(markAt(second) != kit::themeColor());
    // Selects the whole row through the selection model, so the mark is tested without a mouse
    // that would bring hover into play.
    tree.selectionModel()->select(second, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(markAt(second), kit::themeColor());
    // Only the selected row may carry the mark; its neighbour stays without it.
    QVERIFY(markAt(model.index(0, 0)) != kit::themeColor());

    // The row under the mouse gets a fill; the row it leaves loses it.
    auto fillAt = [&](const QModelIndex &index) {
        // The last column's items have no text, so 20 pixels short of the right edge the sample
        // shows only the row's fill.
        const QPoint inside = tree.viewport()->mapTo(&tree, QPoint(tree.viewport()->width() - 20,
                                                                   tree.visualRect(index).center().y()));
        return tree.grab().toImage().pixelColor(inside * tree.devicePixelRatio());
    };
    const QModelIndex first = model.index(0, 0);
    // Taken before the pointer is moved onto the row, as the reference for both the change and the
    // return.
    const QColor atRest = fillAt(first);
    QTest::mouseMove(tree.viewport(), tree.visualRect(first).center());
    // Hover reaches the view through events, so the grab is repeated until the colour changes or
    // the retry times out.
    QTRY_VERIFY(fillAt(first) != atRest);
    QTest::mouseMove(tree.viewport(), tree.visualRect(second).center());
    QTRY_COMPARE(fillAt(first), atRest);
}

QTEST_MAIN(TestTreeView)
#include "test_tree_view.moc"

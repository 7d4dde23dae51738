/*
 * Checks a one-column layout that stretches rows to its full width and closes the gap of a hidden
 * row. The first test calls the layout directly and compares exact numbers; the second puts it in
 * a shown scroll area and waits for the event loop to move the rows.
 */
#include "kit/expand_layout.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>

class TestExpandLayout : public QObject
{
    Q_OBJECT

private slots:
    void fullWidthColumnWithoutHiddenWidgets()
    {
        QWidget host;
        auto *layout = new kit::ExpandLayout(&host);
        layout->setSpacing(28);
        layout->setContentsMargins(30, 30, 30, 30);
        QList<QWidget *> rows;
        for (int height : {40, 70, 25}) {
            auto *row = new QWidget(&host);
            row->setFixedHeight(height);
            layout->addWidget(row);
            rows << row;
        }
        QCOMPARE(layout->heightForWidth(400), 30 + 40 + 28 + 70 + 28 + 25 + 30);
        // The height 251 is the sum above. The second row starts at 30 + 40 + 28 = 98, the third
        // at 98 + 70 + 28 = 196, and the width is 400 - 2 * 30 = 340.
        layout->setGeometry(QRect(0, 0, 400, 251));
        QCOMPARE(rows.at(1)->geometry(), QRect(30, 98, 340, 70));
        QCOMPARE(rows.at(2)->geometry(), QRect(30, 196, 340, 25));

        rows.at(1)->hide();
        QCOMPARE(layout->heightForWidth(400), 30 + 40 + 28 + 25 + 30);
        // The hidden row's spacing goes too, so the third row moves up to 98.
        layout->setGeometry(QRect(0, 0, 400, 153));
        QCOMPARE(rows.at(2)->y(), 98);
    }

    // In a resizable scroll area, as on a settings page: showing or hiding a row moves the
    // rows under it and changes the content's height.
    void reflowsOnShowAndHide()
    {
        QScrollArea area;
        area.setWidgetResizable(true);
        auto *content = new QWidget;
        auto *layout = new kit::ExpandLayout(content);
        layout->setSpacing(10);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *top = new QLabel(QStringLiteral("top"));
        auto *middle = new QLabel(QStringLiteral("middle"));
        auto *bottom = new QLabel(QStringLiteral("bottom"));
        top->setFixedHeight(100);
        middle->setFixedHeight(300);
        bottom->setFixedHeight(100);
        for (QWidget *w : {top, middle, bottom})
            layout->addWidget(w);
        middle->hide();
        area.setWidget(content);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // With the middle row hidden, one spacing is left: 100 + 10 = 110. Shown, it gives 100 +
        // 10 + 300 + 10 = 420 and a content height of 520.
        QTRY_COMPARE(bottom->y(), 110);
        QCOMPARE(bottom->width(), content->width());

        middle->show();
        QTRY_COMPARE(bottom->y(), 420);
        QTRY_COMPARE(content->height(), 520);
        middle->hide();
        QTRY_COMPARE(bottom->y(), 110);
    }
};

QTEST_MAIN(TestExpandLayout)
#include "test_expand_layout.moc"

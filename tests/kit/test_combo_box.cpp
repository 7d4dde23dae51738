/*
 * Checks which item a combo box treats as current, how wide it asks to be, and that it leaves
 * wheel events to the widget around it. The wheel test sends events straight to the box and reads
 * their accepted flag.
 */
#include "kit/combo_box.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

class TestComboBox : public QObject
{
    Q_OBJECT

private slots:
    void currentItem();
    void sizeHintFitsTheWidestItem();
    void wheelPassesToWhatHoldsTheBox();
};

void TestComboBox::currentItem()
{
    kit::ComboBox box;
    QCOMPARE(box.currentText(), QString());
    box.addItems({QStringLiteral("本地翻译"), QStringLiteral("百度翻译")});
    QCOMPARE(box.currentText(), QStringLiteral("本地翻译"));

    kit::ComboBox position;
    position.addItems({QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")});
    position.setCurrentText(QStringLiteral("Bottom"));
    QCOMPARE(position.currentIndex(), 2);
    // A text that matches no item leaves the current one in place.
    position.setCurrentText(QStringLiteral("Nowhere"));
    QCOMPARE(position.currentText(), QStringLiteral("Bottom"));
}

void TestComboBox::sizeHintFitsTheWidestItem()
{
    kit::ComboBox box;
    box.addItems({QStringLiteral("Top"), QStringLiteral("a much longer item"), QStringLiteral("Bottom")});
    const QSize hint = box.sizeHint();
    QCOMPARE(hint.height(), 32);
    // Room for the widest text and the chevron, whichever item is current.
    QVERIFY(hint.width() >= box.fontMetrics().horizontalAdvance(QStringLiteral("a much longer item")) + 32);
    // The minimum is as wide as the hint, so a layout short of room cannot cut off the longest
    // item.
    QVERIFY(box.minimumSizeHint().width() >= hint.width());
}

void TestComboBox::wheelPassesToWhatHoldsTheBox()
{
    kit::ComboBox box;
    box.addItems({QStringLiteral("保持原始"), QStringLiteral("JPG"), QStringLiteral("PNG")});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Starting at item 0, a box that used the wheel would go to 1, 0 and 1, so the final index
    // check would fail as well.
    for (const int delta : {-120, 120, -120}) {
        const QPoint at = box.rect().center();
        QWheelEvent wheel(at, box.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&box, &wheel);
        QVERIFY(!wheel.isAccepted());
    }
    QCOMPARE(box.currentIndex(), 0);
}

QTEST_MAIN(TestComboBox)
#include "test_combo_box.moc"

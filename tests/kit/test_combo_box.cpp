#include "kit/combo_box.h"

#include <QTest>

class TestComboBox : public QObject
{
    Q_OBJECT

private slots:
    void currentItem();
    void sizeHintFitsTheWidestItem();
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
    QVERIFY(box.minimumSizeHint().width() >= hint.width());
}

QTEST_MAIN(TestComboBox)
#include "test_combo_box.moc"

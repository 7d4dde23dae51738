/*
 * Clicks a check box at both ends of its row and samples one pixel of its box to see the accent
 * colour come and go. The colour test sets theme and accent first, since both are shared by the
 * process.
 */
#include "kit/check_box.h"
#include "kit/theme.h"

#include <QTest>

class TestCheckBox : public QObject
{
    Q_OBJECT
private slots:
    // The whole row, text included, toggles the box.
    void clickOnTheTextToggles()
    {
        kit::CheckBox box(QStringLiteral("记住密码"));
        box.resize(box.sizeHint());
        box.show();
        QVERIFY(box.sizeHint().width() > 20 + box.fontMetrics().horizontalAdvance(box.text()));
        // The box is at its size hint, so 4 px from the right edge lies over the text.
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 4, box.height() / 2));
        QVERIFY(box.isChecked());
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, box.height() / 2));
        QVERIFY(!box.isChecked());
    }

    void checkedBoxIsFilledWithTheAccent()
    {
        kit::setTheme(kit::Theme::LIGHT);
        kit::setThemeColor(QColor(QStringLiteral("#28afe9")));
        kit::CheckBox box;
        box.resize(30, 30);
        box.setChecked(true);
        const QImage shot = box.grab().toImage();
        QCOMPARE(shot.pixelColor(4, 15).rgb(), QColor(QStringLiteral("#28afe9")).rgb());
        box.setChecked(false);
        // The same pixel must lose the accent again.
        QVERIFY(box.grab().toImage().pixelColor(4, 15).rgb() != QColor(QStringLiteral("#28afe9")).rgb());
    }
};

QTEST_MAIN(TestCheckBox)
#include "test_check_box.moc"

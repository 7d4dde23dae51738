/*
 * Checks how a colour dialog is set up and what it returns when accepted or cancelled. Both tests
 * run once per data row. The second has to answer the dialog from inside its own modal loop, as
 * exec() does not return before the dialog is closed.
 */
#include "kit/color_dialog.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

class TestColorDialog : public QObject
{
    Q_OBJECT

private slots:
    void startColourTitleAndAlpha_data()
    {
        QTest::addColumn<kit::ColorDialog::Alpha>("alpha");
        QTest::newRow("alpha off") << kit::ColorDialog::Alpha::Off;
        QTest::newRow("alpha on") << kit::ColorDialog::Alpha::On;
    }
    void startColourTitleAndAlpha()
    {
        QFETCH(kit::ColorDialog::Alpha, alpha);
        QWidget window;
        kit::ColorDialog dialog(QColor(Qt::white), QStringLiteral("选择一个颜色"), &window, alpha);
        QCOMPARE(dialog.color(), QColor(Qt::white));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("选择一个颜色"));
        QCOMPARE(dialog.parentWidget(), &window);
        QVERIFY(dialog.isModal());
        QVERIFY(dialog.testOption(QColorDialog::DontUseNativeDialog));
        QCOMPARE(dialog.testOption(QColorDialog::ShowAlphaChannel), alpha == kit::ColorDialog::Alpha::On);
    }

    void answersAndTheChosenColour_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void answersAndTheChosenColour()
    {
        QFETCH(bool, accept);
        kit::ColorDialog dialog(QColor(Qt::white), QStringLiteral("选择一个颜色"));
        bool wasModal = false;
        // Queued before exec() blocks, the zero timer fires once the dialog's event loop runs.
        // Without it the test would wait for a user.
        QTimer::singleShot(0, &dialog, [&] {
            // Read here because the dialog is the active modal widget only while exec() runs; the
            // result is checked afterwards.
            wasModal = QApplication::activeModalWidget() == &dialog;
            dialog.setCurrentColor(QColor(12, 34, 56));
            accept ? dialog.accept() : dialog.reject();
        });
        QCOMPARE(dialog.exec(), accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QVERIFY(wasModal);
        if (accept)
            QCOMPARE(dialog.color(), QColor(12, 34, 56));
    }
};

QTEST_MAIN(TestColorDialog)
#include "test_color_dialog.moc"

/*
 * Catches the URL of a clicked link instead of launching a browser: a handler for https appends it
 * to a list that the test reads.
 */
#include "kit/hyperlink_button.h"

#include <QDesktopServices>
#include <QTest>

class TestHyperlinkButton : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }

private slots:
    // Qt calls the slot by its name, so renaming open() breaks this without a compile error. The
    // handler is process-wide until it is unset.
    void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    void opensOnlyWithAnAddress()
    {
        kit::HyperlinkButton bare;
        bare.setText(QStringLiteral("找回密码"));
        bare.show();
        QTest::mouseClick(&bare, Qt::LeftButton);
        QVERIFY(opened.isEmpty());

        kit::HyperlinkButton link(QUrl(QStringLiteral("https://example.org/a")), QStringLiteral("GitHub"));
        link.show();
        QTest::mouseClick(&link, Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a"))});
    }
};

QTEST_MAIN(TestHyperlinkButton)
#include "test_hyperlink_button.moc"

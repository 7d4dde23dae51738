#include "kit/info_bar.h"
#include "kit/message_box.h"
#include "kit/popup_recorder.h"
#include "kit/primary_push_button.h"
#include "kit/push_button.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void recorderAnswersWithoutBlocking()
    {
        QWidget host;
        kit::PopupRecorder recorder;
        recorder.queueAnswer(true);
        kit::MessageBox box(QStringLiteral("标题"), QStringLiteral("正文"), &host);
        QCOMPARE(box.yesButton->text(), QStringLiteral("OK"));
        QCOMPARE(box.cancelButton->text(), QStringLiteral("Cancel"));
        box.yesButton->setText(QStringLiteral("是"));
        QCOMPARE(box.exec(), 1);
        // Nothing queued: as if Cancel was pressed.
        QCOMPARE(box.exec(), 0);
        QCOMPARE(recorder.messageBoxes.size(), 2);
        QCOMPARE(recorder.messageBoxes.first().title, QStringLiteral("标题"));
        QCOMPARE(recorder.messageBoxes.first().content, QStringLiteral("正文"));
        QCOMPARE(recorder.messageBoxes.first().yesText, QStringLiteral("是"));
        QCOMPARE(recorder.messageBoxes.first().cancelText, QStringLiteral("Cancel"));
        QCOMPARE(recorder.messageBoxes.first().parent.data(), &host);
    }

    void markupShowsAsWritten()
    {
        QWidget host;
        const QString text = QStringLiteral("<b>a.txt</b> &amp; <i>x</i>");
        kit::MessageBox box(text, text, &host);
        for (QLabel *label : {box.titleLabel, box.contentLabel}) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), text);
        }
        kit::InfoBar *bar = kit::InfoBar::success(text, text, &host);
        for (QLabel *label : bar->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(bar->content(), text);
    }

    void nestedRecordersRestoreTheOuterOne()
    {
        kit::PopupRecorder outer;
        {
            kit::PopupRecorder inner;
            QCOMPARE(kit::PopupRecorder::active(), &inner);
        }
        QCOMPARE(kit::PopupRecorder::active(), &outer);
    }

    // The real modal run, over its parent window, answered by a click.
    void modalRunAnswersTheButton_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("cancel") << false;
    }
    void modalRunAnswersTheButton()
    {
        QFETCH(bool, yes);
        QWidget host;
        host.setGeometry(100, 80, 900, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        kit::MessageBox box(QStringLiteral("标题"), QStringLiteral("正文"), &host);
        QRect shownOver;
        QTimer::singleShot(50, &box, [&] {
            shownOver = box.geometry();
            QTest::mouseClick(yes ? static_cast<QWidget *>(box.yesButton) : box.cancelButton, Qt::LeftButton);
        });
        QCOMPARE(box.exec(), yes ? 1 : 0);
        QCOMPARE(shownOver, QRect(host.mapToGlobal(QPoint()), host.size()));
        QVERIFY(box.isModal());
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"

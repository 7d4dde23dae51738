#include "kit/info_bar.h"
#include "kit/message_box.h"
#include "kit/popup_recorder.h"
#include "kit/primary_push_button.h"
#include "kit/push_button.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace {

// A batch summary as the image cropper writes it.
QString summary(const QStringList &errors)
{
    return QStringLiteral("成功处理 0 张图片。\n失败 %1 张。\n\n错误详情:\n").arg(errors.size()) + errors.join(u'\n');
}

void wheelDown(QWidget *widget, QPoint at)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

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


    // Long texts: the card grows with its text up to the screen's height, the text scrolls by the
    // wheel, and no line or word of it is cut.
    void longTextFitsTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("hostSize");
        QTest::addColumn<bool>("scrolls");

        QStringList thirteen;
        for (int i = 1; i <= 13; ++i)
            thirteen << QStringLiteral("'holiday photo from the trip to the mountains in the autumn of 2024, %1.png': "
                                       "裁剪区域为空（输出尺寸无效，或宽高比相对图片过于极端）").arg(i);
        const QString wrapping = QStringLiteral("'a.png': ") + QStringLiteral("图片加载失败: 文件不完整，").repeated(12);
        const QString unbreakable = QStringLiteral("'IMG_20240101_123456_") + QStringLiteral("abcdef0123").repeated(6)
            + QStringLiteral(".png': 图片未能加载，没有可保存的内容");
        // The offscreen screen is 800 x 800.
        QTest::newRow("short") << QStringLiteral("正文") << QSize(700, 500) << false;
        QTest::newRow("13 failures") << summary(thirteen) << QSize(800, 800) << true;
        QTest::newRow("13 failures, window smaller than the card") << summary(thirteen) << QSize(500, 300) << true;
        QTest::newRow("one long wrapping failure") << summary({wrapping}) << QSize(700, 500) << false;
        QTest::newRow("an unbreakable file name") << summary({unbreakable}) << QSize(700, 500) << false;
    }
    void longTextFitsTheScreen()
    {
        QFETCH(QString, text);
        QFETCH(QSize, hostSize);
        QFETCH(bool, scrolls);

        QWidget host;
        const QRect available = host.screen()->availableGeometry();
        host.setGeometry(QRect(available.topLeft(), hostSize));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        kit::MessageBox box(QStringLiteral("处理完成"), text, &host);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        // The card (the button bar's parent) lies on the screen and holds title, text and buttons.
        QWidget *card = box.yesButton->parentWidget()->parentWidget();
        const QRect cardOnScreen(card->mapToGlobal(QPoint()), card->size());
        QVERIFY(available.contains(cardOnScreen));
        QLabel *label = box.contentLabel;
        const QList<QWidget *> parts{box.titleLabel, label->parentWidget(), box.yesButton, box.cancelButton};
        for (QWidget *part : parts)
            QVERIFY(card->rect().contains(QRect(part->mapTo(card, QPoint()), part->size())));
        // The box covers its window, and reaches beyond it only where the card does.
        QCOMPARE(box.geometry(), QRect(host.mapToGlobal(QPoint()), host.size()).united(cardOnScreen));
        // The label is as large as its wrapped text needs: no line and no word is cut off.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
        QVERIFY(label->width() >= label->minimumSizeHint().width());

        // The text area reaches all of the label, from its first line on.
        auto *area = box.findChild<QScrollArea *>();
        QVERIFY(area);
        QScrollBar *bar = area->verticalScrollBar();
        QCOMPARE(bar->maximum() > 0, scrolls);
        QCOMPARE(bar->maximum() + area->viewport()->height(), label->height());
        QCOMPARE(area->horizontalScrollBar()->maximum() + area->viewport()->width(), label->width());
        QCOMPARE(label->y(), 0);
        QVERIFY(area->viewport()->height() >= label->fontMetrics().lineSpacing());

        // The label passes the wheel on to the viewport, where a synthesised event goes straight.
        for (int notch = 0; notch * bar->singleStep() * 3 <= bar->maximum(); ++notch)
            wheelDown(area->viewport(), area->viewport()->rect().center());
        QTRY_COMPARE(bar->value(), bar->maximum());
        QCOMPARE(label->y() + label->height(), area->viewport()->height());
    }

    // Over a window, the box's card keeps the look of a short text: title, text, buttons.
    void shortTextKeepsItsLook()
    {
        QWidget host;
        host.setGeometry(100, 80, 700, 500);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        kit::MessageBox box(QStringLiteral("标题"), QStringLiteral("正文"), &host);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto *area = box.findChild<QScrollArea *>();
        QVERIFY(area);
        QCOMPARE(area->height(), box.contentLabel->heightForWidth(area->width()));
        QVERIFY(!area->verticalScrollBar()->isVisible());
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QCOMPARE(box.contentLabel->mapTo(area->parentWidget(), QPoint()).x(), 24);
        QVERIFY(box.yesButton->hasFocus());
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"

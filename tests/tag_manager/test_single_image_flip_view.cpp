/*
 * Tests how a flip view sizes its items and pages when it is resized, using plain PNGs generated
 * on demand in a temporary directory. The data-driven test resizes a view that already holds a
 * picture, while the last test resizes first and adds the picture afterwards.
 */
#include "modules/tag_manager/single_image_flip_view.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class TestSingleImageFlipView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settings();
    void resizeSetsItemSize_data();
    void resizeSetsItemSize();
    void resizeWhileEmptyIsKeptForLaterPages();

private:
    QString picture(const QSize &size);
    // Shared by all tests and removed with its pictures when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestSingleImageFlipView::initTestCase()
{
    // A failure here makes Qt Test skip the remaining test functions.
    QVERIFY(m_dir.isValid());
}

QString TestSingleImageFlipView::picture(const QSize &size)
{
    const QString path = m_dir.filePath(QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height()));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The name encodes the size, so a repeated size reuses the existing file.
    if (!QFile::exists(path))
        image.save(path);
    return path;
}

void TestSingleImageFlipView::settings()
{
    SingleImageFlipView view;
    QCOMPARE(view.aspectRatioMode(), Qt::KeepAspectRatio);
    QCOMPARE(view.spacing(), 0);
}

void TestSingleImageFlipView::resizeSetsItemSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("pane");
    QTest::addColumn<QSize>("page");

    // Expected pages take the pane's height and scale the width by the picture's ratio: 300 * 400
    // / 300 = 400.
    QTest::newRow("square pane, wide picture") << QSize(400, 300) << QSize(300, 300) << QSize(400, 300);
    // A tall, narrow pane makes a wide picture's page wider than the pane.
    QTest::newRow("tall narrow pane") << QSize(800, 400) << QSize(120, 500) << QSize(1000, 500);
    QTest::newRow("portrait picture") << QSize(300, 600) << QSize(400, 300) << QSize(150, 300);
}

void TestSingleImageFlipView::resizeSetsItemSize()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, pane);
    QFETCH(QSize, page);

    SingleImageFlipView view;
    // The fetched local hides the method of the same name, hence this->.
    view.addImages({this->picture(picture)});
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.itemSize(), QSize(200, 200));
    QTRY_VERIFY(view.pageSize(0).isValid());

    // Every resize works the page out again from the picture's proportions.
    view.resize(pane);
    QTRY_COMPARE(view.itemSize(), pane);
    // Not polled, so the page must already be updated once itemSize matches.
    QCOMPARE(view.pageSize(0), page);
}

void TestSingleImageFlipView::resizeWhileEmptyIsKeptForLaterPages()
{
    SingleImageFlipView view;
    view.resize(260, 130);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.itemSize(), QSize(260, 130));

    // Picture and pane are both 2:1, so the page fills the pane exactly.
    view.addImages({picture(QSize(100, 50))});
    QTRY_COMPARE(view.pageSize(0), QSize(260, 130));
}

QTEST_MAIN(TestSingleImageFlipView)
#include "test_single_image_flip_view.moc"

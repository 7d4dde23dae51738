/*
 * Drives the batch cropper page through its own widgets and checks what the user would see and
 * what lands on disk. A test writes pictures into a temporary folder, hands their paths to the
 * overridden dialogs, clicks buttons found by their text, then reads the page's fields, the
 * recorded popups and the output files. QTest calls init and cleanup around each test function and
 * data row, so page, popups and folder start fresh every time. Placement of the cards happens
 * through events after the files are added, so tests that need card sizes or crop frames poll with
 * QTRY macros first. A save is expected to finish before the click that started it returns, so its
 * results are read straight away.
 */
#include "modules/image_cropper/batch_save.h"
#include "modules/image_cropper/croppable_thumbnail.h"
#include "modules/image_cropper/image_cropper_app.h"
#include "modules/image_cropper/waterfall_layout.h"

#include "kit/body_label.h"
#include "kit/combo_box.h"
#include "kit/line_edit.h"
#include "kit/popup_recorder.h"
#include "kit/progress_bar.h"
#include "kit/push_button.h"
#include "kit/smooth_scroll_area.h"

#include "common/file_fixture.h"
#include "common/pipe_feeder.h"
#include "common/picture_fixture.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtEndian>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The page with its file dialogs answered by the test.
class Page : public ImageCropperApp
{
public:
    using ImageCropperApp::ImageCropperApp;
    // The answer to the next file dialog. An empty list stands for a cancelled dialog.
    QStringList files;
    // The answer to the next folder dialog. An empty string stands for a cancelled dialog.
    QString folder;

private:
    QStringList chooseImageFiles() override { return files; }
    QString chooseOutputFolder() override { return folder; }
};

// A picture in three vertical bands: red, green, blue, the outer ones `band` wide.
void writeBands(const QString &path, QSize size, int band, const char *format = "PNG")
{
    // RGB32 has no alpha channel, so the bands are opaque in whatever format is written.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    // Later writes win where the bands overlap. With width 300 and band 300, pass x paints column
    // x red and column 299 - x blue, which leaves columns 0 to 149 blue and 150 to 299 red. The
    // band must not be wider than the picture, or setPixel would be called outside it.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < band; ++x) {
            image.setPixel(x, y, qRgb(255, 0, 0));
            image.setPixel(size.width() - 1 - x, y, qRgb(0, 0, 255));
        }
    // Lets callers name a path in a subfolder that does not exist yet, such as x/a.png.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // In a helper a failed QVERIFY marks the test as failed but returns only from the helper, so
    // the calling test carries on to its next line.
    QVERIFY(image.save(path, format));
}

// Compares channel by channel with room for rounding in scaling: a difference of 7 passes, 8 does
// not. Alpha is ignored.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
}

// The first value of the first quantisation table (the luminance one) of a JPEG file.
int firstLuminanceQuant(const QByteArray &jpeg)
{
    // The search begins after the two-byte start marker. FF DB opens a quantisation table segment,
    // followed by two length bytes and one byte of precision and table number, so the first value
    // sits 5 bytes after the FF. The bound keeps that read inside the array.
    for (qsizetype i = 2; i + 5 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xFF && uchar(jpeg[i + 1]) == 0xDB)
            return uchar(jpeg[i + 5]);
    // No table found. A real entry is at least 1, so -1 can't be mistaken for one.
    return -1;
}

// The two bytes that open the zlib stream of a PNG's first IDAT chunk.
QByteArray pngZlibHeader(const QByteArray &png)
{
    // Skips the 8-byte PNG signature. The first chunk starts right after it.
    qsizetype at = 8;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. The loop needs
    // the first 8 of these bytes to be present before it reads them.
    while (at + 8 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == "IDAT")
            return png.mid(at + 8, 2);
        // The length counts the data alone, so 12 more bytes cover length, type and checksum. An
        // IHDR of 13 data bytes at offset 8 puts the next chunk at 33.
        at += 12 + length;
    }
    // No IDAT chunk was reached. A caller that indexes into the result must have a PNG with
    // picture data.
    return {};
}

} // namespace

// Holds what one test needs and the helpers that act as the user. Nothing is carried from one test
// to the next, since init replaces every member and cleanup releases them.
class TestImageCropperPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // The window the page sits in. Popups are expected to name it, not the page, as their parent.
    std::unique_ptr<QWidget> m_host;
    // Owned by m_host as its child widget, so it dangles from cleanup until the next init.
    Page *m_page = nullptr;
    // Collects the message boxes and info bars raised during a test. Its lists grow in the order
    // of appearance, so last() is the newest.
    std::unique_ptr<kit::PopupRecorder> m_popups;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Only builds the name; chooseOutput creates the folder.
    QString outDir() const { return m_dir->filePath(QStringLiteral("out")); }

    // Finds a button by its exact visible text anywhere below the page. Changing a label in the
    // page therefore breaks the tests that click it.
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *b : m_page->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        // Aborts the whole test program, because no caller could go on with a null button.
        qFatal("no button %s", qPrintable(text));
    }
    // Runs the button's handlers before it returns. The tests rely on this for saves too: they
    // look at the output files and the summary on the very next line.
    void click(const QString &text) { QTest::mouseClick(button(text), Qt::LeftButton); }

    // Replaces the earlier dialog answer rather than adding to it, so each call offers just the
    // names given. Names are relative to the temporary folder and need not exist.
    void addFiles(const QStringList &names)
    {
        m_page->files.clear();
        for (const QString &name : names)
            m_page->files.append(path(name));
        click(QStringLiteral("选择文件..."));
    }
    void chooseOutput(const QString &folder)
    {
        // A real dialog returns an existing folder, so it is created before the page hears of it.
        QDir().mkpath(folder);
        m_page->folder = folder;
        click(QStringLiteral("选择输出文件夹"));
    }
    // Empties the field, then enters the text key by key, so the page sees every step: 512 passes
    // through an empty field, 5 and 51. An empty text leaves the field empty.
    void type(kit::LineEdit *field, const QString &text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // QTest types ASCII only; other text goes in as one edit.
        bool ascii = true;
        // One character of 128 or above switches the whole text to a single insert.
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(field, text);
        else
            field->insert(text);
    }
    // The last message box's text, after asserting its title.
    QString lastBox(const QString &title) const
    {
        // Failures come back as marker strings rather than as a failed check here, so the caller's
        // QCOMPARE stops the right function and prints what was found instead of the expected
        // text.
        if (m_popups->messageBoxes.isEmpty())
            return QStringLiteral("<no box>");
        const auto &box = m_popups->messageBoxes.last();
        return box.title == title ? box.content : QStringLiteral("<box ") + box.title + u'>';
    }
    // Sorted by name, which lets tests compare against a fixed list whatever order the files were
    // written in. A folder that was never created gives an empty list.
    QStringList outputs() const { return QDir(outDir()).entryList(QDir::Files, QDir::Name); }

private slots:
    // QTest calls this before every test function and, for tests with a _data function, before
    // every row.
    void init();
    void cleanup();

    void builtWithDefaults();
    void columnCountFromViewport_data();
    void columnCountFromViewport();
    void addingFiles();
    void addingKeepsPlacedFramesAndTypingRecentres();
    void newCardIsCentredOnItsRealSize();
    void sizeFields_data();
    void sizeFields();
    void deletingOneCard();
    void unreadableFilesFailTheirCards_data();
    void unreadableFilesFailTheirCards();
    void removeAllAndReset();
    void outputFolder();
    void panelScrollsInSmallWindows_data();
    void panelScrollsInSmallWindows();

    void earlyStops_data();
    void earlyStops();
    void sequenceNamesProgressAndSummary();
    void formatsWritten_data();
    void formatsWritten();
    void gifKeepsItsFormat();
    void cropBoxIsCutOut();
    void phonePhotoIsCroppedAsShown();
    void refusesToOverwriteASource();
    void outputCollisionWithinARun();
    void invalidSizesFailEveryCard_data();
    void invalidSizesFailEveryCard();
    void cardsRemovedAndSaveClickedDuringARun();
    void sourcesAreReadAgainAtSave_data();
    void sourcesAreReadAgainAtSave();
};

// The order matters: the page needs its host, and the host must be on screen before a test begins,
// or widgets would have no final sizes to click on.
void TestImageCropperPage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_host = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_host.get());
    m_page = new Page(m_host.get());
    layout->addWidget(m_page);
    m_host->resize(1000, 700);
    m_host->show();
    // Until the window is exposed, layouts and viewport widths are not settled.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    m_popups = std::make_unique<kit::PopupRecorder>();
}

// The page goes together with m_host, and the temporary folder goes last, so its files outlive the
// widgets that were made from them.
void TestImageCropperPage::cleanup()
{
    m_popups.reset();
    m_host.reset();
    m_dir.reset();
}

void TestImageCropperPage::builtWithDefaults()
{
    QCOMPARE(m_page->objectName(), QStringLiteral("ImageCropperModule"));
    QCOMPARE(m_page->windowTitle(), QStringLiteral("批量图片裁剪器"));
    QCOMPARE(m_page->scroll_area->objectName(), QStringLiteral("ImageScrollArea"));
    QVERIFY(m_page->scroll_area->widgetResizable());
    // The scroll area, the container and the waterfall layout are nested in this order. The column
    // tests depend on it, since they resize the viewport and read the layout.
    QCOMPARE(m_page->scroll_area->widget(), m_page->image_container);
    QCOMPARE(m_page->image_container->layout(), m_page->waterfall_layout);
    QCOMPARE(m_page->width_input->text(), QStringLiteral("512"));
    QCOMPARE(m_page->height_input->text(), QStringLiteral("512"));
    QStringList formats;
    for (int i = 0; i < m_page->format_combo->count(); ++i)
        formats << m_page->format_combo->itemText(i);
    // The order counts as well as the texts: other tests pick entries by index, such as 2 for PNG.
    QCOMPARE(formats, (QStringList{QStringLiteral("保持原始"), "JPG", "PNG", "WEBP"}));
    QStringList rules;
    for (int i = 0; i < m_page->rename_combo->count(); ++i)
        rules << m_page->rename_combo->itemText(i);
    // Index 0 is the rule used by tests that don't choose one, which is why their outputs end in
    // _cropped.
    QCOMPARE(rules, (QStringList{QStringLiteral("原文件名_cropped"), QStringLiteral("序号_原文件名"), QStringLiteral("序号")}));
    QCOMPARE(m_page->output_label->text(), QStringLiteral("输出文件夹: 未选择"));
    QVERIFY(m_page->output_label->wordWrap());
    QVERIFY(m_page->progress_bar->isTextVisible());
    QVERIFY(m_page->item_widgets.isEmpty());
    QVERIFY(m_page->output_directory.isEmpty());
    QCOMPARE(m_page->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly) != nullptr, true);
    for (const QString &text : {QStringLiteral("全部移除"), QStringLiteral("重置设置"), QStringLiteral("保存文件")})
        QVERIFY(button(text)->icon().isNull());
}

// The rows sit on both sides of each step and fit (viewport - 20) / 220 rounded down: 459 gives
// 439 / 220 = 1, 460 gives 440 / 220 = 2, and 680 gives 660 / 220 = 3.
void TestImageCropperPage::columnCountFromViewport_data()
{
    QTest::addColumn<int>("viewport");
    QTest::addColumn<int>("columns");

    QTest::newRow("460") << 460 << 2;
    QTest::newRow("459") << 459 << 1;
    QTest::newRow("679") << 679 << 2;
    QTest::newRow("680") << 680 << 3;
    QTest::newRow("1500") << 1500 << 6;
}

void TestImageCropperPage::columnCountFromViewport()
{
    QFETCH(int, viewport);
    QFETCH(int, columns);

    // Everything in the window that is not the card viewport, measured once. If it is 340, a
    // viewport of 460 needs a window 800 wide. This holds as long as only the viewport takes up
    // the change in width.
    const int extra = m_host->width() - m_page->scroll_area->viewport()->width();
    m_host->resize(viewport + extra, 700);
    // The resize reaches the viewport through layout events. The width is checked first, so that a
    // failure in the next line concerns the column rule alone.
    QTRY_COMPARE(m_page->scroll_area->viewport()->width(), viewport);
    QTRY_COMPARE(m_page->waterfall_layout->_columns, columns);
}

// A path gets one card however often it is chosen, and cards keep the order in which their files
// were first added.
void TestImageCropperPage::addingFiles()
{
    writeBands(path("a.png"), {400, 300}, 50);
    writeBands(path("b.png"), {300, 600}, 50);
    writeBands(path("c.png"), {800, 200}, 50);

    // A cancelled dialog adds nothing.
    click(QStringLiteral("选择文件..."));
    QVERIFY(m_page->item_widgets.isEmpty());

    addFiles({"a.png", "b.png"});
    // Covers both kinds of repeat: b.png already has a card, and c.png comes twice within one
    // selection.
    addFiles({"b.png", "c.png", "c.png"});
    QStringList order;
    for (const CroppableThumbnail *card : m_page->item_widgets)
        order << QFileInfo(card->image_path).fileName();
    QCOMPARE(order, (QStringList{"a.png", "b.png", "c.png"}));
    QCOMPARE(m_page->waterfall_layout->count(), 3);
    for (int i = 0; i < 3; ++i) {
        // The card list and the layout are kept separately but must agree index by index, since
        // other tests find a card through either.
        QCOMPARE(m_page->waterfall_layout->itemAt(i)->widget(), m_page->item_widgets[i]);
        QCOMPARE(m_page->item_widgets[i]->parentWidget(), m_page->image_container);
        // A new card takes the size in the fields at the time it is added, here the default.
        QCOMPARE(m_page->item_widgets[i]->target_output_size, QSize(512, 512));
    }
    // The layout places the cards: all one column wide, filling the columns left to right.
    QTRY_VERIFY(m_page->item_widgets[1]->x() > m_page->item_widgets[0]->x());
    QTRY_VERIFY(!m_page->item_widgets[2]->crop_rect.isNull());
    QCOMPARE(m_page->item_widgets[0]->width(), m_page->item_widgets[1]->width());
}

// Tells apart the two events that could move a frame: adding files must not touch it, while
// editing the size must.
void TestImageCropperPage::addingKeepsPlacedFramesAndTypingRecentres()
{
    writeBands(path("tall.png"), {300, 600}, 10);
    writeBands(path("wide.png"), {600, 300}, 10);
    addFiles({"tall.png"});
    CroppableThumbnail *tall = m_page->item_widgets[0];
    QTRY_VERIFY(!tall->crop_rect.isNull());
    const QRect centred = tall->crop_rect;
    // A square frame in a picture twice as high as wide fills the width and half the height, so it
    // can only move up and down. On a card of 200 x 400 it starts at y 100.
    QTest::mousePress(tall, Qt::LeftButton, {}, centred.center());
    // Far more than the card's height, so the frame has to stop at the lower edge. On a card of
    // 200 x 400 its last row is then 399.
    QTest::mouseMove(tall, centred.center() + QPoint(0, 1000));
    QTest::mouseRelease(tall, Qt::LeftButton, {}, centred.center() + QPoint(0, 1000));
    const QRect moved = tall->crop_rect;
    QCOMPARE(moved.bottom(), tall->height() - 1);

    // Adding another image, and choosing the same one again, leave the placed frame alone.
    addFiles({"wide.png", "tall.png"});
    QCOMPARE(m_page->item_widgets.size(), 2);
    QCOMPARE(tall->crop_rect, moved);

    // A typed size re-centres every frame.
    type(m_page->width_input, QStringLiteral("512"));
    // Only the vertical centre is compared, the one coordinate the drag changed.
    QCOMPARE(tall->crop_rect.center().y(), centred.center().y());
}

void TestImageCropperPage::newCardIsCentredOnItsRealSize()
{
    // Far taller than the size a card has before the layout places it.
    writeBands(path("thin.png"), {51, 2000}, 5);
    addFiles({"thin.png"});
    CroppableThumbnail *card = m_page->item_widgets[0];
    QTRY_VERIFY(card->width() > 0 && card->width() < 640);
    // Both sizes must be settled first, because the expected frame is worked out from them.
    // Reading the height too early would give the centre of another shape.
    QTRY_COMPARE(card->height(), card->heightForWidth(card->width()));
    const int side = card->width();
    // The target is square, so the frame takes the full width. A card 204 wide is 8000 high, which
    // puts the frame at y (8000 - 204) / 2 = 3898.
    QCOMPARE(card->crop_rect, QRect(0, (card->height() - side) / 2, side, side));
}

// Text that does not read as a whole positive number gives QSize(), which is invalid. Surrounding
// spaces, full-width digits and underscores between digits are accepted, so 1_000 reads as 1000.
void TestImageCropperPage::sizeFields_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QSize>("target");

    QTest::newRow("spaces around") << " 640 " << "480" << QSize(640, 480);
    QTest::newRow("full-width and underscore") << QStringLiteral("６４０") << "1_000" << QSize(640, 1000);
    QTest::newRow("empty width") << "" << "480" << QSize();
    QTest::newRow("fraction") << "12.5" << "480" << QSize();
    QTest::newRow("letters") << "abc" << "480" << QSize();
    QTest::newRow("negative") << "-100" << "480" << QSize();
}

void TestImageCropperPage::sizeFields()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QSize, target);

    writeBands(path("a.png"), {400, 300}, 50);
    writeBands(path("b.png"), {300, 400}, 50);
    addFiles({"a.png", "b.png"});
    // The width goes in last, so the final state comes from an edit of that field. Typing 12.5
    // passes through a valid 12, and the target must be dropped again once the point follows.
    type(m_page->height_input, height);
    type(m_page->width_input, width);
    for (const CroppableThumbnail *card : m_page->item_widgets) {
        QCOMPARE(card->target_output_size, target);
        // A card shows a frame exactly when its target is valid.
        QCOMPARE(card->crop_rect.isNull(), !target.isValid());
    }
    // Bad input stays silent while typing. Only a save complains about it, as earlyStops checks.
    QVERIFY(m_popups->messageBoxes.isEmpty());
    QVERIFY(m_popups->infoBars.isEmpty());
}

// A deleted card leaves the list and the layout at once, but the widget itself lives until the
// event loop runs. The click comes from a button inside the card, so destroying it on the spot
// would destroy the sender during its own signal.
void TestImageCropperPage::deletingOneCard()
{
    for (const char *name : {"a.png", "b.png", "c.png"})
        writeBands(path(name), {200, 200}, 20);
    addFiles({"a.png", "b.png", "c.png"});
    // QPointer turns null when the widget is destroyed, which makes the moment of deletion
    // visible.
    QPointer<CroppableThumbnail> b = m_page->item_widgets[1];
    // The delete button can only be clicked once the layout has given the card a size.
    QTRY_VERIFY(b->width() > 0);
    QTest::mouseClick(b->delete_button, Qt::LeftButton);
    QVERIFY(b); // deferred
    QCOMPARE(m_page->item_widgets.size(), 2);
    QCOMPARE(m_page->waterfall_layout->count(), 2);
    QVERIFY(b->isHidden());
    QTRY_VERIFY(!b);
    m_page->handle_delete_request(path("b.png")); // no longer there: nothing happens
    QCOMPARE(m_page->item_widgets.size(), 2);

    // Added again, it comes last.
    addFiles({"b.png"});
    QCOMPARE(QFileInfo(m_page->item_widgets.last()->image_path).fileName(), QStringLiteral("b.png"));
    QCOMPARE(m_page->waterfall_layout->itemAt(2)->widget(), m_page->item_widgets.last());
}

void TestImageCropperPage::unreadableFilesFailTheirCards_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe") << "pipe.png" << QStringLiteral("不是普通文件（命名管道）");
    QTest::newRow("folder") << "folder.png" << QStringLiteral("不是普通文件（文件夹）");
    QTest::newRow("device") << "device.png" << QStringLiteral("不是普通文件（设备）");
    QTest::newRow("JPEG cut in half") << "half.jpg" << QStringLiteral("文件不完整: JPEG 数据在图片结束之前中断");
    QTest::newRow("BMP a byte short") << "short.bmp" << QStringLiteral("文件不完整: BMP 数据在图片结束之前中断");
}

// A file that can't be read still gets a card at its place in the order. The card holds the
// reason, and the save repeats that reason in its summary instead of stopping.
void TestImageCropperPage::unreadableFilesFailTheirCards()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);

    const QString file = path(name);
    if (name == "pipe.png") {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (name == "folder.png") {
        QVERIFY(QDir().mkpath(file));
    } else if (name == "device.png") {
        // The name is a link, so the kind of file must be judged by what the link leads to.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), file));
    } else {
        const QString format = QFileInfo(name).suffix() == "jpg" ? "JPEG" : "BMP";
        writeBands(file, {300, 200}, 30, qPrintable(format));
        const QByteArray whole = readBytes(file);
        // The JPEG keeps its first half and the BMP loses a single byte. Both still begin with a
        // valid header, so looking at the start of the file is not enough to notice.
        writeBytes(file, format == "JPEG" ? whole.left(whole.size() / 2) : whole.chopped(1));
    }
    // A good picture beside the bad one shows that one failure does not affect its neighbour, at
    // adding or at saving.
    writeBands(path("a.png"), {200, 200}, 20);
    if (name == "pipe.png") {
        // Opening a named pipe for reading normally waits until something opens it for writing.
        // The feeder therefore lives for as long as the page is adding the file.
        const PipeFeeder feeder(QFile::encodeName(file), {});
        addFiles({name, "a.png"});
    } else {
        addFiles({name, "a.png"});
    }
    CroppableThumbnail *card = m_page->item_widgets[0];
    QVERIFY(card->pixmap.isNull());
    QCOMPARE(card->load_error, reason);
    QVERIFY(!m_page->item_widgets[1]->pixmap.isNull());

    chooseOutput(outDir());
    click(QStringLiteral("保存文件"));
    QCOMPARE(lastBox(QStringLiteral("处理完成")),
             QStringLiteral("成功处理 1 张图片。\n失败 1 张。\n\n错误详情:\n'%1': 图片未能加载: %2").arg(name, reason));
}

void TestImageCropperPage::removeAllAndReset()
{
    // Removing with no cards present still reports, which is one of the two bars counted below.
    click(QStringLiteral("全部移除"));
    writeBands(path("a.png"), {200, 200}, 20);
    addFiles({"a.png"});
    QPointer<CroppableThumbnail> a = m_page->item_widgets[0];
    chooseOutput(outDir());
    m_page->format_combo->setCurrentIndex(2);
    m_page->rename_combo->setCurrentIndex(1);
    type(m_page->width_input, QStringLiteral("100"));
    click(QStringLiteral("全部移除"));
    QVERIFY(m_page->item_widgets.isEmpty());
    QCOMPARE(m_page->waterfall_layout->count(), 0);
    QTRY_VERIFY(!a);
    // One bar for the click on the empty page and one for the real removal. Adding a file,
    // choosing a folder and editing settings must raise none.
    QCOMPARE(m_popups->infoBars.size(), 2);
    for (const auto &bar : m_popups->infoBars) {
        QCOMPARE(bar.kind, kit::InfoBarIcon::INFORMATION);
        QCOMPARE(bar.title, QStringLiteral("提示"));
        QCOMPARE(bar.content, QStringLiteral("所有图片已移除"));
        QCOMPARE(bar.duration, 2000);
        QCOMPARE(bar.parent.data(), m_host.get());
    }
    // Removing the cards leaves the settings alone; only the reset button changes them.
    QCOMPARE(m_page->format_combo->currentIndex(), 2);

    click(QStringLiteral("重置设置"));
    QCOMPARE(m_page->width_input->text(), QStringLiteral("512"));
    QCOMPARE(m_page->height_input->text(), QStringLiteral("512"));
    QCOMPARE(m_page->format_combo->currentIndex(), 0);
    QCOMPARE(m_page->rename_combo->currentIndex(), 0);
    // The output folder is not among the settings that are reset.
    QCOMPARE(m_page->output_label->text(), QStringLiteral("输出: ") + outDir());
    const auto bar = m_popups->infoBars.last();
    QCOMPARE(bar.kind, kit::InfoBarIcon::SUCCESS);
    QCOMPARE(bar.title, QStringLiteral("提示"));
    QCOMPARE(bar.content, QStringLiteral("所有设置已重置为默认值"));
    QCOMPARE(bar.duration, 2000);
}

void TestImageCropperPage::outputFolder()
{
    chooseOutput(outDir());
    QCOMPARE(m_page->output_directory, outDir());
    QCOMPARE(m_page->output_label->text(), QStringLiteral("输出: ") + outDir());
    QCOMPARE(m_page->output_label->toolTip(), outDir());
    // Cancelling the second dialog must keep the folder chosen before, not clear it.
    m_page->folder.clear();
    click(QStringLiteral("选择输出文件夹"));
    QCOMPARE(m_page->output_directory, outDir());
    QCOMPARE(m_page->output_label->text(), QStringLiteral("输出: ") + outDir());
}

void TestImageCropperPage::panelScrollsInSmallWindows_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("scrolls");

    QTest::newRow("1024 x 600") << QSize(1024, 600) << true;
    QTest::newRow("600 x 400") << QSize(600, 400) << true;
    QTest::newRow("1200 x 800") << QSize(1200, 800) << false;
}

// In a low window the panel must scroll rather than squeeze its controls or let them overlap. In a
// high one it must look as if there were no scroll area at all.
void TestImageCropperPage::panelScrollsInSmallWindows()
{
    QFETCH(QSize, window);
    QFETCH(bool, scrolls);

    // The window has no minimum size: it takes whatever size it is given, as the shell's does.
    m_host->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    m_host->setMinimumSize(0, 0);
    m_host->resize(window);
    QTRY_COMPARE(m_host->size(), window);
    chooseOutput(outDir());
    // The label wraps "输出: " and the folder onto as many lines as they need.
    const kit::BodyLabel *label = m_page->output_label;
    // Choosing a folder lengthens the label's text, and the new line count reaches its height only
    // with the next layout pass.
    QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));

    // Every control at least its minimum size, none over another.
    const QList<QWidget *> controls{button(QStringLiteral("选择文件...")), m_page->width_input, m_page->height_input,
                                    m_page->format_combo, m_page->rename_combo, button(QStringLiteral("选择输出文件夹")),
                                    m_page->output_label, button(QStringLiteral("保存文件")), m_page->progress_bar,
                                    button(QStringLiteral("全部移除")), button(QStringLiteral("重置设置"))};
    // The controls have different parents, so their positions are comparable only after mapping to
    // the page.
    auto place = [this](const QWidget *control) { return QRect(control->mapTo(m_page, QPoint()), control->size()); };
    for (const QWidget *control : controls) {
        const QSize least = control->minimumSizeHint();
        QVERIFY2(control->height() >= least.height() && control->width() >= least.width(),
                 qPrintable(control->objectName() + QStringLiteral(" %1x%2 under %3x%4").arg(control->width())
                                .arg(control->height()).arg(least.width()).arg(least.height())));
        // Checks every pair in both directions and skips a control against itself.
        for (const QWidget *other : controls)
            QVERIFY(other == control || !place(control).intersects(place(other)));
    }

    // The panel scrolls by the wheel from its first control to its last.
    QScrollArea *area = nullptr;
    // Climbs from a control known to be in the panel to the nearest scroll area around it. That
    // picks the panel's area rather than the one holding the cards.
    for (QWidget *w = m_page->progress_bar; w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea *>(w);
    QVERIFY(area);
    QCOMPARE(area->width(), 320);
    QScrollBar *bar = area->verticalScrollBar();
    QCOMPARE(bar->maximum() > 0, scrolls);
    // Whether the control lies wholly inside the visible part. A control cut off at an edge counts
    // as not shown.
    auto shown = [area](const QWidget *control) {
        return area->viewport()->rect().contains(QRect(control->mapTo(area->viewport(), QPoint()), control->size()));
    };
    QVERIFY(shown(controls.first()));
    QCOMPARE(shown(controls.last()), !scrolls);
    // A wheel notch normally moves three single steps. With a step of 20 and a maximum of 100 the
    // loop sends notches 0 and 1, together 120, enough to reach the end. A maximum of 0 still
    // sends one, which must change nothing.
    for (int notch = 0; notch * bar->singleStep() * 3 <= bar->maximum(); ++notch) {
        const QPoint at = area->viewport()->rect().center();
        QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &wheel);
    }
    // Polled, because the bar may still be moving when the events have been handled.
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(shown(controls.last()));
    // With room for it, the panel is as it was: the bottom buttons at the bottom of the page.
    if (!scrolls)
        QCOMPARE(place(controls.last()).bottom(), m_page->height() - 1 - m_page->layout()->contentsMargins().bottom());
}

// The rows fix the order of the checks: folder first, then size, then cards. With two things wrong
// only the earlier is reported, so letters without cards give the size error and not the hint
// about missing pictures.
void TestImageCropperPage::earlyStops_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("width");
    QTest::addColumn<bool>("cards");
    QTest::addColumn<QString>("bar");     // an info bar's kind letter, text and duration, or
    QTest::addColumn<QString>("box");     // the message box's text

    QTest::newRow("no folder, no cards") << false << "512" << false << "W 请先选择输出文件夹。 3000" << "";
    QTest::newRow("no folder, cards") << false << "512" << true << "W 请先选择输出文件夹。 3000" << "";
    QTest::newRow("letters, no cards") << true << "abc" << false << "" << "无效的输出尺寸，请输入有效的整数。";
    QTest::newRow("empty, cards") << true << "" << true << "" << "无效的输出尺寸，请输入有效的整数。";
    QTest::newRow("no cards") << true << "512" << false << "I 没有需要处理的图片。 2000" << "";
}

void TestImageCropperPage::earlyStops()
{
    QFETCH(bool, folder);
    QFETCH(QString, width);
    QFETCH(bool, cards);
    QFETCH(QString, bar);
    QFETCH(QString, box);

    if (cards) {
        writeBands(path("a.png"), {200, 200}, 20);
        addFiles({"a.png"});
    }
    if (folder)
        chooseOutput(outDir());
    type(m_page->width_input, width);
    m_page->progress_bar->setRange(0, 10);
    // A made-up position that no run would leave behind. If it is still 7 at the end, the save
    // stopped before it touched the progress bar.
    m_page->progress_bar->setValue(7);
    // Leaves only bars raised by the save click itself.
    m_popups->infoBars.clear();
    click(QStringLiteral("保存文件"));

    if (bar.isEmpty()) {
        QVERIFY(m_popups->infoBars.isEmpty());
    } else {
        QCOMPARE(m_popups->infoBars.size(), 1);
        const auto shown = m_popups->infoBars[0];
        // Any kind other than these two becomes a question mark, which matches no row.
        const char kind = shown.kind == kit::InfoBarIcon::WARNING ? 'W' : shown.kind == kit::InfoBarIcon::INFORMATION ? 'I' : '?';
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(QLatin1Char(kind)).arg(shown.content).arg(shown.duration), bar);
        QCOMPARE(shown.title, QStringLiteral("提示"));
        QCOMPARE(shown.parent.data(), m_host.get());
    }
    if (box.isEmpty()) {
        QVERIFY(m_popups->messageBoxes.isEmpty());
    } else {
        QCOMPARE(lastBox(QStringLiteral("错误")), box);
        QCOMPARE(m_popups->messageBoxes.last().parent.data(), m_host.get());
    }
    QCOMPARE(m_page->progress_bar->value(), 7);
    QVERIFY(outputs().isEmpty());
}

// A card that fails keeps its place: it uses up its number and its step of progress.
void TestImageCropperPage::sequenceNamesProgressAndSummary()
{
    writeBands(path("a.png"), {300, 200}, 20);
    writeBytes(path("broken.png"), "no picture");
    writeBands(path("c.png"), {200, 300}, 20);
    addFiles({"a.png", "broken.png", "c.png"});
    chooseOutput(outDir());
    m_page->rename_combo->setCurrentText(QStringLiteral("序号"));
    QSignalSpy progress(m_page->progress_bar, &QProgressBar::valueChanged);
    click(QStringLiteral("保存文件"));

    // The number is the card's position, not a count of files written, so the broken second card
    // leaves a gap at 0002.
    QCOMPARE(outputs(), (QStringList{"0001.png", "0003.png"}));
    QList<int> values;
    for (const QList<QVariant> &args : progress)
        values << args.at(0).toInt();
    // Starts at 0, rises by one for each of the three cards, the failed one included, and returns
    // to 0 when the run is over. The maximum stays at 3.
    QCOMPARE(values, (QList<int>{0, 1, 2, 3, 0}));
    QCOMPARE(m_page->progress_bar->maximum(), 3);
    // The card whose picture never loaded is a failure, not a success.
    QCOMPARE(lastBox(QStringLiteral("处理完成")),
             QStringLiteral("成功处理 2 张图片。\n失败 1 张。\n\n错误详情:\n'broken.png': 图片未能加载: 无法识别的图片格式"));
    QCOMPARE(m_popups->messageBoxes.last().parent.data(), m_host.get());
}

void TestImageCropperPage::formatsWritten_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");

    // Only the last suffix is dropped from the source name, so the dot in Cat.Photo survives.
    QTest::newRow("JPG") << "JPG" << "Cat.Photo_cropped.jpg" << QByteArray("\xFF\xD8\xFF");
    QTest::newRow("PNG") << "PNG" << "Cat.Photo_cropped.png" << QByteArray("\x89PNG\r\n\x1a\n");
    QTest::newRow("WEBP") << "WEBP" << "Cat.Photo_cropped.webp" << QByteArray("RIFF");
    // Here name and content disagree: the output keeps the .jpg suffix of the source but is
    // written as PNG, the format found in its bytes.
    QTest::newRow("keep, from the content") << QStringLiteral("保持原始") << "Cat.Photo_cropped.jpg"
                                            << QByteArray("\x89PNG\r\n\x1a\n");
}

void TestImageCropperPage::formatsWritten()
{
    QFETCH(QString, format);
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);

    // PNG content under a .jpg name.
    writeBands(path("Cat.Photo.jpg"), {640, 480}, 40, "PNG");
    addFiles({"Cat.Photo.jpg"});
    chooseOutput(outDir());
    type(m_page->width_input, QStringLiteral("320"));
    type(m_page->height_input, QStringLiteral("200"));
    m_page->format_combo->setCurrentText(format);
    click(QStringLiteral("保存文件"));
    QCOMPARE(lastBox(QStringLiteral("处理完成")), QStringLiteral("成功处理 1 张图片。\n失败 0 张。"));

    QCOMPARE(outputs(), QStringList{name});
    const QByteArray bytes = readBytes(QDir(outDir()).filePath(name));
    QVERIFY(bytes.startsWith(magic));
    QImageReader reader(QDir(outDir()).filePath(name));
    // Makes the reader go by the bytes and not the suffix, which would mislead it in the row where
    // PNG data has a .jpg name.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.size(), QSize(320, 200));
    // At quality 90 the table is scaled by 200 - 2 x 90 = 20 percent. Its first entry is 16, so
    // (16 x 20 + 50) / 100 gives 3 in whole numbers.
    if (format == "JPG")
        QCOMPARE(firstLuminanceQuant(bytes), 3); // the IJG table scaled for quality 90
    // The top two bits of the second header byte hold the compression level class. In DA they are
    // both set, the highest class.
    if (format == "PNG")
        QCOMPARE(uchar(pngZlibHeader(bytes).mid(1, 1).at(0)), uchar(0xDA)); // zlib's best compression
    // After RIFF, a 4-byte size and WEBP comes the name of the first chunk at offset 12. The
    // trailing space belongs to it; a lossless picture would have VP8L there.
    if (format == "WEBP")
        QCOMPARE(bytes.mid(12, 4), QByteArray("VP8 ")); // lossy
}

void TestImageCropperPage::gifKeepsItsFormat()
{
    // A 1 x 1 GIF; its cards save as GIF under "保持原始".
    writeBytes(path("dot.gif"), QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c"
                                                    "00000000010001000002024401003b"));
    addFiles({"dot.gif"});
    QCOMPARE(m_page->item_widgets[0]->original_format, QStringLiteral("GIF"));
    chooseOutput(outDir());
    type(m_page->width_input, QStringLiteral("16"));
    type(m_page->height_input, QStringLiteral("16"));
    click(QStringLiteral("保存文件"));
    QCOMPARE(lastBox(QStringLiteral("处理完成")), QStringLiteral("成功处理 1 张图片。\n失败 0 张。"));
    const QString out = QDir(outDir()).filePath(QStringLiteral("dot_cropped.gif"));
    // Matches both GIF versions, 87a and 89a.
    QVERIFY(readBytes(out).startsWith("GIF8"));
    // The single pixel is scaled up: the output has the typed size even when the source is
    // smaller.
    QCOMPARE(QImage(out).size(), QSize(16, 16));
}

void TestImageCropperPage::cropBoxIsCutOut()
{
    // 1000 x 800 with 50-pixel red and blue bands: the 800 x 800 box near the middle is all green.
    writeBands(path("bands.png"), {1000, 800}, 50);
    addFiles({"bands.png"});
    QTRY_VERIFY(!m_page->item_widgets[0]->crop_rect.isNull());
    const QRect box = m_page->item_widgets[0]->get_crop_parameters_for_save();
    QCOMPARE(box.size(), QSize(800, 800));
    // Green runs from column 50 to 949, so an 800 wide box is all green for x from 50 to 150. The
    // exact centre is (1000 - 800) / 2 = 100; the rest allows for rounding between card and
    // picture coordinates.
    QVERIFY2(box.x() >= 50 && box.x() <= 150, qPrintable(QString::number(box.x())));
    chooseOutput(outDir());
    m_page->format_combo->setCurrentText(QStringLiteral("PNG"));
    click(QStringLiteral("保存文件"));
    const QImage out(QDir(outDir()).filePath(QStringLiteral("bands_cropped.png")));
    QCOMPARE(out.size(), QSize(512, 512));
    // The corners are the telling points. A box too far left or right would bring red or blue into
    // them first.
    for (const QPoint p : {QPoint(0, 0), QPoint(511, 0), QPoint(0, 511), QPoint(511, 511), QPoint(256, 256)})
        QVERIFY2(near(out.pixelColor(p), Qt::green), qPrintable(out.pixelColor(p).name()));
}

// Compares the saved picture with the same crop made by Pillow, pixel by pixel.
void TestImageCropperPage::phonePhotoIsCroppedAsShown()
{
    if (!havePillow())
        QSKIP("/usr/bin/python3 with PIL (python3-pil) is not installed");
    // Stored 1500 x 1000 and tagged to be turned a quarter clockwise: shown 1000 x 1500, larger
    // than the card's preview, so the save reads the whole picture from the file.
    QImage stored(1500, 1000, QImage::Format_RGB32);
    // Red grows along x, green along y, and blue wraps along a slant, so a turn, a mirroring or a
    // shifted box all change the result.
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x)
            stored.setPixel(x, y, qRgb(x * 255 / 1499, y * 255 / 999, (x * 7 + y * 13) & 255));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(stored.save(&buffer, "JPEG", 95));
    writeBytes(path("phone.jpg"), jpegWithOrientation(jpeg, 6));

    addFiles({"phone.jpg"});
    chooseOutput(outDir());
    type(m_page->width_input, QStringLiteral("80"));
    type(m_page->height_input, QStringLiteral("80"));
    m_page->format_combo->setCurrentText(QStringLiteral("PNG"));
    CroppableThumbnail *card = m_page->item_widgets[0];
    // Follows from the shown shape of 1000 x 1500: 200 x 1500 / 1000 = 300. The stored shape would
    // give a card lower than it is wide.
    QCOMPARE(card->heightForWidth(200), 300);
    QTRY_VERIFY(!card->crop_rect.isNull());
    const QRect box = card->get_crop_parameters_for_save();
    // The box is in pixels of the upright full-size picture, not of the card or its preview.
    QCOMPARE(box.size(), QSize(1000, 1000));
    QVERIFY(card->pixmap.width() < 1000);
    click(QStringLiteral("保存文件"));
    QCOMPARE(lastBox(QStringLiteral("处理完成")), QStringLiteral("成功处理 1 张图片。\n失败 0 张。"));

    const QString failure = runPillow(
        QStringLiteral("import sys\n"
                       "from PIL import Image, ImageOps\n"
                       "src, out, l, t, r, b = sys.argv[1:]\n"
                       "im = ImageOps.exif_transpose(Image.open(src)).convert('RGB')\n"
                       "im.crop((int(l), int(t), int(r), int(b))).resize((80, 80), Image.LANCZOS).save(out)\n"),
        {path("phone.jpg"), path("expected.png"), QString::number(box.x()), QString::number(box.y()),
         QString::number(box.x() + box.width()), QString::number(box.y() + box.height())});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QImage saved(QDir(outDir()).filePath(QStringLiteral("phone_cropped.png")));
    // Both sides are brought to RGB32 so that only colours are compared, with no tolerance.
    // Decoding, turning, cropping and Lanczos scaling must all match Pillow's result, and PNG
    // output adds no loss of its own.
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32),
             QImage(path("expected.png")).convertToFormat(QImage::Format_RGB32));
}

void TestImageCropperPage::refusesToOverwriteASource()
{
    // The rule "序号" under "保持原始" would write 0001.png over the first card's own file, and the
    // second card's output is reached through a link to the other source.
    writeBands(path("0001.png"), {300, 300}, 20);
    writeBands(path("b.png"), {300, 300}, 20);
    // Makes 0002.png a link to b.png. Comparing path names would miss this, so the page has to
    // recognise that both names lead to the same file.
    QVERIFY(QFile::link(path("b.png"), path("0002.png")));
    const QByteArray before = readBytes(path("0001.png"));
    const QByteArray beforeB = readBytes(path("b.png"));
    addFiles({"0001.png", "b.png"});
    // Writing into the folder of the sources is what makes the clash possible.
    chooseOutput(m_dir->path());
    m_page->rename_combo->setCurrentText(QStringLiteral("序号"));
    click(QStringLiteral("保存文件"));
    // Compared byte by byte, since rewriting the same picture would also count as overwriting.
    QCOMPARE(readBytes(path("0001.png")), before);
    QCOMPARE(readBytes(path("b.png")), beforeB);
    QCOMPARE(lastBox(QStringLiteral("处理完成")),
             QStringLiteral("成功处理 0 张图片。\n失败 2 张。\n\n错误详情:\n"
                            "'0001.png': 输出文件 0001.png 是一张源图片，不会覆盖它\n"
                            "'b.png': 输出文件 0002.png 是一张源图片，不会覆盖它"));
}

// Two sources with the same file name in different folders lead to one output name. The first card
// gets it and the second is reported as failed.
void TestImageCropperPage::outputCollisionWithinARun()
{
    writeBands(path("x/a.png"), {300, 300}, 300); // all blue (the right band covers it)
    QImage red(300, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    QDir().mkpath(path("y"));
    QVERIFY(red.save(path("y/a.png")));
    addFiles({"x/a.png", "y/a.png"});
    chooseOutput(outDir());
    click(QStringLiteral("保存文件"));
    QCOMPARE(outputs(), QStringList{"a_cropped.png"});
    QCOMPARE(lastBox(QStringLiteral("处理完成")),
             QStringLiteral("成功处理 1 张图片。\n失败 1 张。\n\n错误详情:\n"
                            "'a.png': 输出文件 a_cropped.png 已由本次保存中的 'a.png' 写入，不会覆盖它"));
    const QImage out(QDir(outDir()).filePath(QStringLiteral("a_cropped.png")));
    // Tells whose output survived, as the second source is red. Column 10 of the first is blue
    // because pass 289 of writeBands paints it after pass 10.
    QVERIFY(near(out.pixelColor(10, 10), Qt::blue));

    // A second run may replace the outputs of the first.
    click(QStringLiteral("保存文件"));
    // The record of names already written lasts for one run only, so the counts are the same as
    // before, not two failures.
    QVERIFY(lastBox(QStringLiteral("处理完成")).startsWith(QStringLiteral("成功处理 1 张图片。\n失败 1 张。")));
}

// Two rows end up with an empty crop box. At 100000 to 1 a picture 400 wide would need a box 400 /
// 100000 of a pixel high. At 20000 to 100 the box is still 2 pixels high, so that row gets past
// the crop and fails at the WEBP limit of 16383.
void TestImageCropperPage::invalidSizesFailEveryCard_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("entry");

    QTest::newRow("zero width") << "0" << "512" << "JPG"
        << QStringLiteral("裁剪区域为空（输出尺寸无效，或宽高比相对图片过于极端）");
    QTest::newRow("extreme aspect") << "100000" << "1" << "PNG"
        << QStringLiteral("裁剪区域为空（输出尺寸无效，或宽高比相对图片过于极端）");
    QTest::newRow("WEBP too wide") << "20000" << "100" << "WEBP" << QStringLiteral("16383");
}

void TestImageCropperPage::invalidSizesFailEveryCard()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, format);
    QFETCH(QString, entry);

    writeBands(path("a.png"), {400, 300}, 20);
    writeBands(path("b.png"), {300, 400}, 20);
    addFiles({"a.png", "b.png"});
    chooseOutput(outDir());
    type(m_page->width_input, width);
    type(m_page->height_input, height);
    m_page->format_combo->setCurrentText(format);
    click(QStringLiteral("保存文件"));
    QVERIFY(outputs().isEmpty());
    // The entries follow in card order; each says why (the encoder's limit names itself).
    const QString summary = lastBox(QStringLiteral("处理完成"));
    const QString head = QStringLiteral("成功处理 0 张图片。\n失败 2 张。\n\n错误详情:\n");
    QVERIFY2(summary.startsWith(head), qPrintable(summary));
    // Counts on one line for each entry; a line break within a reason would upset the number of
    // entries.
    const QStringList entries = summary.mid(head.size()).split(u'\n');
    QCOMPARE(entries.size(), 2);
    QVERIFY2(entries[0].startsWith(QStringLiteral("'a.png': ")) && entries[0].contains(entry), qPrintable(entries[0]));
    QVERIFY2(entries[1].startsWith(QStringLiteral("'b.png': ")) && entries[1].contains(entry), qPrintable(entries[1]));
}

void TestImageCropperPage::cardsRemovedAndSaveClickedDuringARun()
{
    // More cards than a run saves at once: when the first is done, those under way are written
    // and those still waiting for their turn are passed over.
    QStringList names;
    for (int i = 0; i < SAVE_WORKERS + 2; ++i) {
        // The names run a, b, c and so on, which keeps the sorted output list in card order.
        names << QStringLiteral("%1.png").arg(QChar(u'a' + i));
        writeBands(path(names.last()), {200, 200}, 20);
    }
    addFiles(names);
    chooseOutput(outDir());
    // The last card is clicked during the run, so it must have been placed before the run begins.
    QTRY_VERIFY(m_page->item_widgets.last()->width() > 0);
    bool first = true;
    // Runs inside the outer save click, while the run is under way. The locals it captures by
    // reference are still alive, because that click returns only after the run has ended.
    connect(m_page->progress_bar, &QProgressBar::valueChanged, m_page, [&](int value) {
        // Acts once, at the first finished card. The flag is cleared before the clicks so that a
        // later value of 1 can't start them again.
        if (value != 1 || !first)
            return;
        first = false;
        QTest::mouseClick(m_page->item_widgets.last()->delete_button, Qt::LeftButton);
        click(QStringLiteral("全部移除"));
        click(QStringLiteral("保存文件"));
    });
    click(QStringLiteral("保存文件"));
    // The save click made during the run must not start a second one, which would bring a second
    // summary.
    QCOMPARE(m_popups->messageBoxes.size(), 1);
    QStringList written;
    // With 4 workers there would be 6 cards: a to d are written, e and f are passed over.
    for (int i = 0; i < SAVE_WORKERS; ++i)
        written << QFileInfo(names[i]).baseName() + QStringLiteral("_cropped.png");
    QCOMPARE(outputs(), written);
    // Cards passed over count neither as done nor as failed.
    QCOMPARE(lastBox(QStringLiteral("处理完成")), QStringLiteral("成功处理 %1 张图片。\n失败 0 张。").arg(SAVE_WORKERS));
    QCOMPARE(m_page->progress_bar->value(), 0);
}

void TestImageCropperPage::sourcesAreReadAgainAtSave_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("entry");
    QTest::newRow("rewritten") << "rewrite" << QStringLiteral("源文件在添加之后已被修改（大小或修改时间不同），请移除后重新添加");
    QTest::newRow("touched") << "touch" << QStringLiteral("源文件在添加之后已被修改（大小或修改时间不同），请移除后重新添加");
    QTest::newRow("removed") << "remove" << QStringLiteral("源文件在添加之后已被移动或删除");
    QTest::newRow("unchanged") << "" << QString();
}

// A source that changed after it was added must not be cropped with a frame placed on the earlier
// picture. Only the changed card fails; b.png is written in every row.
void TestImageCropperPage::sourcesAreReadAgainAtSave()
{
    QFETCH(QString, change);
    QFETCH(QString, entry);

    writeBands(path("a.png"), {300, 200}, 20);
    writeBands(path("b.png"), {300, 200}, 20);
    addFiles({"a.png", "b.png"});
    chooseOutput(outDir());
    if (change == "rewrite") {
        writeBands(path("a.png"), {600, 400}, 20);
    } else if (change == "touch") {
        QFile file(path("a.png"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The bytes stay the same and only the time differs. A full minute stands out even where
        // file times are stored coarsely.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }
    else if (change == "remove")
        QVERIFY(QFile::remove(path("a.png")));
    click(QStringLiteral("保存文件"));
    if (entry.isEmpty()) {
        QCOMPARE(lastBox(QStringLiteral("处理完成")), QStringLiteral("成功处理 2 张图片。\n失败 0 张。"));
        QCOMPARE(outputs(), (QStringList{"a_cropped.png", "b_cropped.png"}));
    } else {
        QCOMPARE(lastBox(QStringLiteral("处理完成")),
                 QStringLiteral("成功处理 1 张图片。\n失败 1 张。\n\n错误详情:\n'a.png': ") + entry);
        QCOMPARE(outputs(), QStringList{"b_cropped.png"});
    }
}

// Supplies main with the application object the widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestImageCropperPage)
#include "test_image_cropper_page.moc"

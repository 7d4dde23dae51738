// Times the image cropper against Pillow (python3-pil, run as /usr/bin/python3 in a subprocess that
// times itself) on the same synthetic 12 MP pictures, in one run.
//   bench_image_cropper [--quick] [section...]   (200 pictures, 24 with --quick; all sections by default)
// Sections:
//   cards   the page: adding the pictures as cards, their memory, and a column-width change that lays
//           out and repaints 200 cards. With --quick the page is topped up to 200 cards with
//           1280 x 960 pictures: a relayout reads only each card's 960 x 720 preview source, which
//           is the same for both sizes, so the figure holds for 200 pictures of 12 MP.
//   batch   crop, resize to 1024 × 1024 with Lanczos and write JPEG at quality 90; the resize alone on one thread
//   files   the page's batch save from JPEG files: every card's file read, decoded, cropped,
//           resized and written again, against Pillow opening, cropping, resizing and writing the
//           same files

#include "modules/image_cropper/batch_save.h"
#include "modules/image_cropper/croppable_thumbnail.h"
#include "modules/image_cropper/image_cropper_app.h"
#include "modules/image_cropper/image_library.h"
#include "modules/image_cropper/waterfall_layout.h"

#include "kit/combo_box.h"
#include "kit/line_edit.h"
#include "kit/popup_recorder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

struct Options
{
    int pictures = 200;
};

// 4000 x 3000 gives the 12 million pixels. cropBox() needs both sides above 2999, its largest
// crop, or its remainders would be taken by zero or a negative number.
constexpr int kWidth = 4000, kHeight = 3000;
// cardsSection() adds small pictures until the page holds this many cards, so its relayout figure
// covers the same number of cards with and without --quick.
constexpr int kRelayoutCards = 200;
// Wider than the cards' preview source and of the same shape as kWidth x kHeight.
constexpr int kSmallWidth = 1280, kSmallHeight = 960;
constexpr int kOutputSide = 1024;

// Runs work once on the calling thread and returns wall time. steady_clock never steps back, so a
// change of the system time can't distort a figure. Results leave work through its captures.
double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Picture i: gradients under hashed noise, the same formula as kPillowScript's make().
QImage syntheticPicture(int i, int width = kWidth, int height = kHeight)
{
    // Format_RGB32 stores each pixel as one 32-bit QRgb, which is what lets a scan line be written
    // through a QRgb pointer below.
    QImage image(width, height, QImage::Format_RGB32);
    // The product wraps modulo 2^32, as the script's & 0xffffffff makes it do. Picture 2, for
    // example, gets 6532979834 - 4294967296 = 2238012538 on both sides.
    const uint32_t salt = uint32_t(i) * 3266489917u;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            uint32_t h = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 2246822519u) ^ salt;
            h ^= h >> 15;
            // Each channel takes five different bits of h, so the noise isn't grey. Sums past 255
            // wrap: at x = 3999 the red gradient is 249, and noise of 31 makes 280, stored as 24.
            // A change here must be made in the script too, or the two sides resize different
            // pictures.
            row[x] = qRgb(((x >> 4) + (h & 31)) & 255, ((y >> 4) + ((h >> 8) & 31)) & 255,
                          (((x + y) >> 5) + i * 9 + ((h >> 16) & 31)) & 255);
        }
    }
    return image;
}

// Square crops of varied size and place, as kPillowScript's box() makes them.
QRect cropBox(int i)
{
    // * and % bind alike from the left, so this is 2400 + (i * 37) % 600, from 2400 to 2999. The
    // crop thus fits even the 3000-pixel height.
    const int side = 2400 + i * 37 % 600;
    // The + 1 lets the crop touch the far edge and keeps the box inside the picture. For i = 20
    // the side is 2540, left is 2620 % 1461 = 1159 and top is 1420 % 461 = 37, so the crop ends at
    // 3699 across and 2577 down.
    return {i * 131 % (kWidth - side + 1), i * 71 % (kHeight - side + 1), side, side};
}

// Takes the picture count, width, height, output side and output folder, in the order runPillow()
// passes them. Making a picture lies outside the clocks; t0 to t3 spans crop, resize and save, and
// t1 to t2 the resize alone. The two sums are printed on one line with a space between, the form
// runPillow() parses.
const char *const kPillowScript = R"(
import os, sys, time
import numpy as np
from PIL import Image
n, width, height, side, out = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
xs = np.arange(width, dtype=np.uint32)[None, :]
ys = np.arange(height, dtype=np.uint32)[:, None]
def make(i):
    h = (xs * np.uint32(2654435761)) ^ (ys * np.uint32(2246822519)) ^ np.uint32((i * 3266489917) & 0xffffffff)
    h ^= h >> np.uint32(15)
    r = ((xs >> 4) + (h & 31)) & 255
    g = ((ys >> 4) + ((h >> 8) & 31)) & 255
    b = (((xs + ys) >> 5) + i * 9 + ((h >> 16) & 31)) & 255
    return Image.fromarray(np.dstack([r, g, b]).astype(np.uint8), 'RGB')
def box(i):
    s = 2400 + i * 37 % 600
    left, top = i * 131 % (width - s + 1), i * 71 % (height - s + 1)
    return (left, top, left + s, top + s)
resize = batch = 0.0
for i in range(n):
    im = make(i)
    t0 = time.perf_counter()
    cropped = im.crop(box(i))
    t1 = time.perf_counter()
    small = cropped.resize((side, side), Image.LANCZOS)
    t2 = time.perf_counter()
    small.save(os.path.join(out, '%04d.jpg' % i), 'JPEG', quality=90)
    t3 = time.perf_counter()
    resize += t2 - t1
    batch += t3 - t0
print(resize, batch)
)";

// Sums for one side of the comparison. batchSection() fills one itself and has runPillow() fill
// the other, then divides both by the same picture count.
struct Timings
{
    double resize = 0; // seconds, summed over the pictures
    double batch = 0;
};

// Blocks until the script ends, then reads its two sums. On failure it returns false and leaves
// *timings as it was. outDir must exist, as the script doesn't create it.
bool runPillow(const Options &options, const QString &outDir, Timings *timings)
{
    QProcess python;
    // Python's error text goes straight to our stderr, so a traceback is visible and stdout holds
    // just the figures to parse.
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kPillowScript), QString::number(options.pictures),
                  QString::number(kWidth), QString::number(kHeight), QString::number(kOutputSide), outDir});
    // -1 waits without limit, since the default of 30 seconds could cut off a long run. The wait
    // also returns false if Python can't be started; the exit status catches a crash and the exit
    // code a Python exception, such as a failed import.
    if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        std::fprintf(stderr, "Pillow's run failed (is python3-pil installed?)\n");
        return false;
    }
    // trimmed() takes off the newline that print() adds; anything but two fields then counts as a
    // failed run.
    const QList<QByteArray> figures = python.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2)
        return false;
    timings->resize = figures[0].toDouble();
    timings->batch = figures[1].toDouble();
    return true;
}

bool batchSection(const Options &options)
{
    QTemporaryDir dir;
    // hardware_concurrency() may return 0 when the number is unknown, so the lower bound gives one
    // thread in that case.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    const QSize output(kOutputSide, kOutputSide);
    Timings ours;
    for (int i = 0; i < options.pictures; ++i) {
        const QImage picture = syntheticPicture(i);
        const QRect box = cropBox(i);
        // Cropped before the clock starts, so the next measurement holds the resize alone, as t1
        // to t2 does in the script. The timed batch below crops again from the whole picture.
        const image_library::Result view =
            image_library::crop(picture, box.x(), box.y(), box.x() + box.width(), box.y() + box.height());
        ours.resize += seconds([&] { (void)image_library::resize_lanczos(view.image, output, 1); });
        QString error;
        // Spans the same three steps as t0 to t3 in the script. The error is carried out of the
        // lambda and looked at after the clock has stopped.
        ours.batch += seconds([&] {
            const image_library::Result cropped =
                image_library::crop(picture, box.x(), box.y(), box.x() + box.width(), box.y() + box.height());
            const image_library::Result small = image_library::resize_lanczos(cropped.image, output, threads);
            // The number is padded with zeros to four digits, so picture 7 is written as 0007.jpg,
            // the same name the script gives it.
            error = image_library::save(small.image, dir.filePath(QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'))),
                                        {"JPEG", 90});
        });
        if (!error.isEmpty()) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
            return false;
        }
    }
    Timings pillow;
    // Pillow writes to the same folder under the same names, so its files replace ours once our
    // sums are complete.
    if (!runPillow(options, dir.path(), &pillow))
        return false;
    const double n = options.pictures;
    std::printf("%d pictures of %d x %d, crops to %d x %d JPEG at quality 90, %d threads inside each picture\n",
                options.pictures, kWidth, kHeight, kOutputSide, kOutputSide, threads);
    std::printf("  resize, 1 thread: ours %.1f ms, Pillow %.1f ms per picture\n", ours.resize / n * 1e3,
                pillow.resize / n * 1e3);
    std::printf("  crop + resize + write: ours %.1f ms, Pillow %.1f ms per picture\n", ours.batch / n * 1e3,
                pillow.batch / n * 1e3);
    // Pillow's time over ours, so above 1 means ours is faster: 30 ms against 10 ms prints 3.00x.
    std::printf("resize vs Pillow, 1 thread: %.2fx faster\n", pillow.resize / ours.resize);
    std::printf("batch vs Pillow: %.2fx faster\n", pillow.batch / ours.batch);
    return true;
}

// The page with its file dialogs answered by the benchmark.
class BenchPage : public ImageCropperApp
{
public:
    // What the next add_files() is given. Set it before that call; cardsSection() swaps the list
    // between two calls to add a second batch.
    QStringList files;
    QString folder;

private:
    // Returning at once keeps a modal dialog from stopping the run, and from being counted in the
    // timed calls.
    QStringList chooseImageFiles() override { return files; }
    QString chooseOutputFolder() override { return folder; }
};

// Eight distinct 12 MP JPEG files at quality 90, copied under `count` names in dir.
QStringList writeJpegFiles(const QTemporaryDir &dir, int count)
{
    // Encoding is the slow part of the set-up, so just these are encoded and the rest are file
    // copies. With a smaller count, min() encodes only as many as the copies below will use.
    constexpr int kDistinct = 8;
    for (int i = 0; i < std::min(count, kDistinct); ++i) {
        const QString error = image_library::save(syntheticPicture(i), dir.filePath(QStringLiteral("src%1.jpg").arg(i)),
                                                  {"JPEG", 90});
        if (!error.isEmpty()) {
            // The empty list is the failure signal: both callers test for it and give up their
            // section.
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
            return {};
        }
    }
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = dir.filePath(QStringLiteral("card%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        // The remainder cycles through the sources: card0009.jpg is a copy of src1.jpg, and with
        // 24 pictures each source is used three times.
        QFile::copy(dir.filePath(QStringLiteral("src%1.jpg").arg(i % kDistinct)), name);
        names << name;
    }
    return names;
}

// Reads one job per line from the listing: path, left, top, right and bottom, split by tabs. The
// imports and the listing are done before t0, so the single total covers opening, decoding,
// cropping, resizing and writing.
const char *const kPillowFilesScript = R"(
import os, sys, time
from PIL import Image, ImageOps
side, out, listing = int(sys.argv[1]), sys.argv[2], sys.argv[3]
jobs = [line.split('\t') for line in open(listing).read().splitlines()]
t0 = time.perf_counter()
for i, (path, l, t, r, b) in enumerate(jobs):
    im = ImageOps.exif_transpose(Image.open(path)).convert('RGB')
    small = im.crop((int(l), int(t), int(r), int(b))).resize((side, side), Image.LANCZOS)
    small.save(os.path.join(out, '%04d.jpg' % i), 'JPEG', quality=90)
print(time.perf_counter() - t0)
)";

// Loads the files into a page, notes each card's crop box, times the page's own save, then has
// Pillow do the same jobs from the listing. The two sides write to separate folders, and the
// source files are left in place for the second run.
bool filesSection(const Options &options)
{
    QTemporaryDir dir;
    const QStringList files = writeJpegFiles(dir, options.pictures);
    if (files.isEmpty())
        return false;
    // Pillow's save() doesn't create missing folders, so both targets are made up front.
    QDir(dir.path()).mkpath(QStringLiteral("ours"));
    QDir(dir.path()).mkpath(QStringLiteral("pillow"));

    BenchPage page;
    page.files = files;
    page.folder = dir.filePath(QStringLiteral("ours"));
    page.resize(1200, 800);
    page.show();
    QApplication::processEvents();
    page.add_files();
    page.select_output_folder();
    // Size and format are set before the boxes are listed, so Pillow gets the boxes of the same
    // page state that save_files() starts from.
    page.width_input->setText(QString::number(kOutputSide));
    page.height_input->setText(QString::number(kOutputSide));
    page.format_combo->setCurrentText(QStringLiteral("JPG"));
    QApplication::processEvents();

    // The crop boxes the cards give, for Pillow to cut the same.
    QFile listing(dir.filePath(QStringLiteral("jobs.txt")));
    if (!listing.open(QIODevice::WriteOnly))
        return false;
    for (const CroppableThumbnail *card : std::as_const(page.item_widgets)) {
        const QRect box = card->get_crop_parameters_for_save();
        // Pillow's right and bottom edges lie just outside the crop, while QRect::right() is the
        // last pixel inside. Hence left + width: left 100 and width 1024 give 1124, where right()
        // would give 1123 and a crop one pixel short.
        listing.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\n").arg(card->image_path).arg(box.left()).arg(box.top())
                          .arg(box.left() + box.width()).arg(box.top() + box.height()).toUtf8());
    }
    // Flushes QFile's buffer, so the Python process finds the whole list.
    listing.close();

    kit::PopupRecorder recorder; // answers the summary box
    const double ours = seconds([&] { page.save_files(); });
    // The summary must match to the letter, with every picture saved and none failed. Pictures
    // that failed early would make the page look faster than it is. A change to the page's wording
    // has to be repeated here.
    const QString expected = QStringLiteral("成功处理 %1 张图片。\n失败 0 张。").arg(options.pictures);
    if (recorder.messageBoxes.isEmpty() || recorder.messageBoxes.last().content != expected) {
        std::fprintf(stderr, "the batch save failed: %s\n",
                     recorder.messageBoxes.isEmpty() ? "no summary" : qPrintable(recorder.messageBoxes.last().content));
        return false;
    }

    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kPillowFilesScript), QString::number(kOutputSide),
                  dir.filePath(QStringLiteral("pillow")), listing.fileName()});
    if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        std::fprintf(stderr, "Pillow's run failed (is python3-pil installed?)\n");
        return false;
    }
    const double pillow = python.readAllStandardOutput().trimmed().toDouble();
    const double n = options.pictures;
    std::printf("%d JPEG files of %d x %d, read, decoded, cropped, resized to %d x %d and written as JPEG\n",
                options.pictures, kWidth, kHeight, kOutputSide, kOutputSide);
    // Both figures are wall time over the picture count. Pillow's loop takes one picture after
    // another, so the ratio includes what the page gains by working on several at once.
    std::printf("  the page's save: %.1f ms, Pillow %.1f ms per picture (%d pictures at a time)\n", ours / n * 1e3,
                pillow / n * 1e3, SAVE_WORKERS);
    std::printf("batch from files vs Pillow: %.2fx faster\n", pillow / ours);
    // stdout is fully buffered when it goes to a file or pipe; flushing keeps these figures even
    // if a later section ends the process.
    std::fflush(stdout);
    return true;
}

// Resident memory of the process in bytes.
qint64 residentBytes()
{
    // The second field of statm counts resident pages, here taken as 4096 bytes each: 25600 pages
    // make 104857600 bytes. An unreadable file gives 0.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

bool cardsSection(const Options &options)
{
    QTemporaryDir dir;
    BenchPage page;
    // The pictures are made and encoded before the first memory reading, so that work doesn't fall
    // between the two readings.
    page.files = writeJpegFiles(dir, options.pictures);
    if (page.files.isEmpty())
        return false;
    page.resize(1200, 800);
    page.show();
    QApplication::processEvents();

    // Read once the empty page is shown, so the window's own memory isn't charged to the cards.
    const qint64 before = residentBytes();
    const double add = seconds([&] {
        page.add_files();
        // Inside the clock, so events posted while the cards are added count as part of adding
        // them.
        QApplication::processEvents();
    });
    const qint64 after = residentBytes();
    // A card without a valid picture size didn't load. It would cost little time and memory and
    // flatter both figures, so one is enough to fail the section.
    for (const CroppableThumbnail *card : std::as_const(page.item_widgets)) {
        if (!card->original_size.isValid()) {
            std::fprintf(stderr, "a card failed to load\n");
            return false;
        }
    }
    // Memory growth spread over all source pixels: 200 pictures hold 2.4 billion, so growth of 600
    // MB would give 0.25 bytes per pixel.
    const double perPixel = double(after - before) / (double(options.pictures) * kWidth * kHeight);

    // Taken before the top-up, because the report needs the number of full-size cards. With
    // --quick it is 24, and 176 small ones follow.
    const int fullSize = int(page.item_widgets.size());
    if (fullSize < kRelayoutCards) {
        const QString small = dir.filePath(QStringLiteral("small.jpg"));
        const QString error = image_library::save(syntheticPicture(0, kSmallWidth, kSmallHeight), small, {"JPEG", 90});
        if (!error.isEmpty()) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
            return false;
        }
        // add_files() is handed the whole list, so the full-size files must go or they would be
        // offered a second time.
        page.files.clear();
        for (int i = fullSize; i < kRelayoutCards; ++i) {
            const QString name = dir.filePath(QStringLiteral("small%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            QFile::copy(small, name);
            page.files << name;
        }
        page.add_files();
        QApplication::processEvents();
    }

    // A column-width change: every card is resized, the page repainted (the cards in sight with
    // their previews rebuilt) and the events it posts handled.
    const int columns = page.waterfall_layout->_columns;
    double relayout = 0;
    // Even rounds set one column more and odd rounds the old number, so each round is a real
    // change: from 4 columns it goes 5, 4, 5, 4 and ends where it began.
    for (int round = 0; round < 4; ++round) {
        relayout += seconds([&] {
            page.waterfall_layout->setColumns(round % 2 ? columns : columns + 1);
            // activate() lays out now and repaint() paints now; left to posted events, the work
            // could be merged or put off past the clock.
            page.waterfall_layout->activate();
            page.repaint();
            QApplication::processEvents();
        });
    }
    relayout /= 4;

    std::printf("%d cards of %d x %d JPEG pictures, %d columns\n", options.pictures, kWidth, kHeight, columns);
    std::printf("  adding: %.1f ms per picture, %.2f s in all\n", add / options.pictures * 1e3, add);
    std::printf("  memory: %.1f MB per card\n", double(after - before) / options.pictures / 1e6);
    if (fullSize < kRelayoutCards)
        std::printf("  relayout: the page topped up with %d cards of %d x %d\n", kRelayoutCards - fullSize,
                    kSmallWidth, kSmallHeight);
    std::printf("bytes per source pixel: %.2f\n", perPixel);
    std::printf("relayout of %d cards: %.0f ms\n", int(page.item_widgets.size()), relayout * 1e3);
    std::fflush(stdout);
    return true;
}

// name is what the command line is matched against. run prints its own figures and returns false
// on failure, which main() turns into the exit code.
struct Section
{
    const char *name;
    bool (*run)(const Options &);
};

// The cards first: memory that the other sections free and keep would hide the cards' own.
const Section kSections[] = {
    {"cards", cardsSection},
    {"batch", batchSection},
    {"files", filesSection},
};

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this when the application object is built, so it must come first. A value already
    // set is kept, which lets the benchmark run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options options;
    QStringList wanted;
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg == QLatin1String("--quick"))
            options.pictures = 24;
        else
            wanted << arg;
    }
    bool ok = true;
    for (const Section &section : kSections) {
        // run() stands left of && so that it is called even after an earlier section failed; the
        // other way round, the first failure would skip the rest.
        if (wanted.isEmpty() || wanted.contains(QLatin1String(section.name)))
            ok = section.run(options) && ok;
    }
    return ok ? 0 : 1;
}

/*
 * Reads and decodes a picture file, cuts a box out of it, scales it and encodes it to disk. The
 * four public functions keep no state of their own here: the QImage that one returns is the input
 * of the next, and a null image from a failed step is refused by the step after it with an error
 * text. Cropping and scaling work on RGB32 pixels, the format load_rgb delivers, so a picture on
 * that path is not converted again. Scaling runs its row slices on short-lived threads that are
 * joined before each pass ends.
 */
#include "modules/image_cropper/image_library.h"

#include "modules/image_cropper/internal/gif_encoder.h"
#include "modules/image_cropper/internal/lanczos_kernels.h"

#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace image_library {

namespace {

// The argument completes the sentence, so callers pass a verb phrase such as "读取图片".
QString outOfMemory(const QString &what)
{
    return QStringLiteral("内存不足，无法%1").arg(what);
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

// Runs f(row0, row1) over [0, rows) in up to `threads` contiguous slices, one on the calling thread.
template<typename F>
void forRowSlices(int rows, int threads, F f)
{
    // At least one slice, even for threads or rows of 0, and no more slices than rows. 10 rows on
    // 3 threads give [0, 3) for the calling thread, then [3, 6) and [6, 10): each end is computed
    // like the next start, so no row is skipped or done twice.
    const int slices = std::clamp(threads, 1, std::max(rows, 1));
    std::vector<std::thread> workers;
    // Reserved before the first thread starts: a reallocation that threw later would destroy
    // threads still joinable, which ends the program.
    workers.reserve(slices - 1);
    for (int i = 1; i < slices; ++i) {
        const int row0 = int(long(rows) * i / slices), row1 = int(long(rows) * (i + 1) / slices);
        try {
            workers.emplace_back(f, row0, row1);
        } catch (const std::system_error &) {
            f(row0, row1); // no thread to be had: this slice on the calling thread
        }
    }
    f(0, int(long(rows) / slices));
    // The callers' lambdas capture locals by reference, so no slice may still run when this
    // returns.
    for (std::thread &w : workers)
        w.join();
}

// Pillow's ImagingResampleInner: a horizontal pass over only the rows the vertical pass reads, then the
// vertical pass; an axis whose size does not change is not filtered.
Result resizeRgb32(const QImage &image, QSize size, int threads)
{
    const lanczos::Table &kernels = lanczos::active();
    // At least one of the two is true, because resize_lanczos returns early for an unchanged size.
    const bool horizontal = size.width() != image.width();
    const bool vertical = size.height() != image.height();

    lanczos::Coefficients columns;
    if (horizontal)
        columns = lanczos::coefficients(image.width(), size.width(), kernels.horizontalTapMultiple);
    lanczos::Coefficients rows;
    if (vertical)
        rows = lanczos::coefficients(image.height(), size.height(), kernels.verticalTapMultiple);
    // The span of source rows that the vertical kernels touch, from the first start to the last
    // start plus its taps; without a vertical pass it is the whole height.
    const int firstRow = vertical ? rows.start.front() : 0;
    const int lastRow = vertical ? rows.start.back() + rows.taps : image.height();

    QImage source = image;
    if (horizontal) {
        QImage temp(size.width(), lastRow - firstRow, QImage::Format_RGB32);
        if (temp.isNull())
            return {{}, outOfMemory(QStringLiteral("分配 %1 的中间图片").arg(sizeText(temp.size())))};
        // bits() may detach, so it is called once here and not from the slices' threads.
        uchar *const target = temp.bits();
        // Strides are passed along with the pixels because the image may be a view made by crop,
        // whose rows lie as far apart as those of the larger picture.
        forRowSlices(temp.height(), threads, [&](int row0, int row1) {
            kernels.horizontal(image.constBits(), image.bytesPerLine(), firstRow, target, temp.bytesPerLine(),
                               temp.width(), row0, row1, columns);
        });
        // Row 0 of temp is row firstRow of the image, so the kernels must move with it: with
        // firstRow 5, a start of 7 becomes 2. When only the vertical pass runs, it reads the image
        // itself and the starts stay as they are.
        for (int &start : rows.start)
            start -= firstRow;
        source = temp;
    }
    if (!vertical)
        return {source, {}};
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull())
        return {{}, outOfMemory(QStringLiteral("分配 %1 的图片").arg(sizeText(size)))};
    uchar *const target = out.bits();
    forRowSlices(out.height(), threads, [&](int row0, int row1) {
        kernels.vertical(source.constBits(), source.bytesPerLine(), target, out.bytesPerLine(), out.width(), row0,
                         row1, rows);
    });
    return {out, {}};
}

// Qt's encoders mostly say "Unknown error"; the usual cause is a side over the format's limit.
QString writerFailure(const QImageWriter &writer, const QByteArray &format, QSize size)
{
    // 0 stands for no limit checked here. The size is tested before the writer's own error, so a
    // 20000 × 100 WEBP gets the text about the limit.
    const int limit = format == "WEBP" ? 16383 : format == "JPEG" ? 65500 : 0;
    QString reason;
    if (limit > 0 && (size.width() > limit || size.height() > limit))
        reason = QStringLiteral("%1 图片的宽和高最多 %2 像素，这张图片为 %3")
                     .arg(QString::fromLatin1(format)).arg(limit).arg(sizeText(size));
    else if (writer.error() == QImageWriter::UnknownError)
        reason = QStringLiteral("编码器拒绝了这张 %1 的图片").arg(sizeText(size));
    else
        reason = writer.errorString();
    // Both values go into one arg() call, so a % sequence inside the reason is not taken for a
    // placeholder.
    return QStringLiteral("无法编码为 %1: %2").arg(QString::fromLatin1(format), reason);
}

} // namespace

// Each failure returns what is known by then: the stamp after a failed read, also the format and
// full size after a failed decode or conversion. Only running out of memory by exception returns
// the error text alone.
LoadedImage load_rgb(const QString &path, const std::function<QSize(QSize)> &fit)
{
    try {
        const picture::FileBytes file = picture::read_file(path);
        if (!file.error.isEmpty())
            return {{}, {}, {}, file.stamp, file.error};
        const picture::Decoded decoded = picture::decode(file.bytes, fit);
        const QString format = QString::fromLatin1(decoded.format);
        if (!decoded.error.isEmpty())
            return {{}, format, decoded.size, file.stamp, decoded.error};
        QImage rgb = decoded.image.format() == QImage::Format_RGB32 ? decoded.image
                                                                    : decoded.image.convertToFormat(QImage::Format_RGB32);
        // QImage reports a failed allocation with a null image instead of an exception, so the
        // catch below would not see it.
        if (rgb.isNull())
            return {{}, format, decoded.size, file.stamp, outOfMemory(QStringLiteral("把图片转换为 RGB"))};
        return {rgb, format, decoded.size, file.stamp, {}};
    } catch (const std::bad_alloc &) {
        return {{}, {}, {}, {}, outOfMemory(QStringLiteral("读取图片"))};
    }
}

Result crop(const QImage &image, int left, int top, int right, int bottom)
{
    if (image.isNull())
        return {{}, QStringLiteral("没有可裁剪的图片")};
    if (right <= left || bottom <= top)
        return {{}, QStringLiteral("裁剪区域没有面积 (左 %1, 上 %2, 右 %3, 下 %4)").arg(left).arg(top).arg(right).arg(bottom)};
    // Right and bottom may equal the width and height, as they are exclusive. Past this check the
    // pointer offset below stays inside the pixels.
    if (left < 0 || top < 0 || right > image.width() || bottom > image.height())
        return {{}, QStringLiteral("裁剪区域 (左 %1, 上 %2, 右 %3, 下 %4) 超出了 %5 的图片")
                        .arg(left).arg(top).arg(right).arg(bottom).arg(sizeText(image.size()))};
    try {
        const QImage source = image.format() == QImage::Format_RGB32 ? image
                                                                      : image.convertToFormat(QImage::Format_RGB32);
        if (source.isNull())
            return {{}, outOfMemory(QStringLiteral("把图片转换为 RGB"))};
        // The view keeps a reference to the source's pixels alive until it is gone.
        auto keep = std::make_unique<QImage>(source);
        // The view starts at the box's corner and keeps the source's stride: for the box 10, 20,
        // 110, 70 in a 200 × 100 picture with 800 bytes per line it is 100 × 50 and starts at byte
        // 20 × 800 + 10 × 4 = 16040. constBits() matters, since keep shares its pixels with source
        // and bits() would copy them all.
        const QImage view(keep->constBits() + qsizetype(top) * keep->bytesPerLine() + qsizetype(left) * 4,
                          right - left, bottom - top, keep->bytesPerLine(), QImage::Format_RGB32,
                          [](void *p) { delete static_cast<QImage *>(p); }, keep.get());
        // The view's cleanup function now owns the QImage; without the release it would be deleted
        // twice.
        keep.release();
        return {view, {}};
    } catch (const std::bad_alloc &) {
        return {{}, outOfMemory(QStringLiteral("裁剪图片"))};
    }
}

Result resize_lanczos(const QImage &image, QSize size, int threads)
{
    if (image.isNull())
        return {{}, QStringLiteral("没有可缩放的图片")};
    if (size.width() < 1 || size.height() < 1)
        return {{}, QStringLiteral("无效的目标尺寸 %1").arg(sizeText(size))};
    // An unchanged size returns the image as it is, sharing its pixels and in its own format,
    // which need not be RGB32.
    if (size == image.size())
        return {image, {}};
    try {
        if (image.format() == QImage::Format_RGB32)
            return resizeRgb32(image, size, threads);
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        if (rgb.isNull())
            return {{}, outOfMemory(QStringLiteral("把图片转换为 RGB"))};
        return resizeRgb32(rgb, size, threads);
    } catch (const std::bad_alloc &) {
        return {{}, outOfMemory(QStringLiteral("把图片缩放到 %1").arg(sizeText(size)))};
    }
}

QString save(const QImage &image, const QString &path, const SaveOptions &options)
{
    if (image.isNull())
        return QStringLiteral("没有可保存的图片");
    QByteArray format = options.format.toUpper();
    // One spelling from here on, because writerFailure looks up the limit under "JPEG".
    if (format == "JPG")
        format = "JPEG";
    if (format.isEmpty())
        return QStringLiteral("没有指定输出格式");
    const bool gif = format == "GIF";
    // Qt lists its formats in lower case. GIF skips the check because encode_gif writes it, not a
    // Qt plugin.
    if (!gif && !QImageWriter::supportedImageFormats().contains(format.toLower()))
        return QStringLiteral("不支持写入 %1 格式").arg(QString::fromLatin1(format));
    try {
        QByteArray gifBytes;
        if (gif) {
            // Encoded in memory before the file is opened, so a failed encoding does not touch the
            // disk.
            EncodedGif encoded = encode_gif(image);
            if (!encoded.error.isEmpty())
                return encoded.error;
            gifBytes = std::move(encoded.bytes);
        }
        // Until commit() the target is untouched; each return before it lets the destructor
        // discard the temporary file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("无法创建文件 %1: %2").arg(path, file.errorString());
        if (gif) {
            // A short write counts as a failure too.
            if (file.write(gifBytes) != gifBytes.size())
                return QStringLiteral("写入文件失败 %1: %2").arg(path, file.errorString());
        } else {
            QImageWriter writer(&file, format);
            writer.setQuality(options.quality);
            if (options.optimize) {
                writer.setCompression(100); // PNG, on Qt's scale of 0 to 100: zlib's level 9
                writer.setOptimizedWrite(true);
            }
            if (!writer.write(image)) {
                file.cancelWriting();
                // For a device error the cause is in the file's error text; other errors come from
                // the encoder and are explained by writerFailure.
                if (writer.error() == QImageWriter::DeviceError)
                    return QStringLiteral("写入文件失败 %1: %2").arg(path, file.errorString());
                return writerFailure(writer, format, image.size());
            }
        }
        // Can fail although every write succeeded, as it flushes buffered data and does the
        // rename, so success is reported only after it.
        if (!file.commit())
            return QStringLiteral("写入文件失败 %1: %2").arg(path, file.errorString());
        return {};
    } catch (const std::bad_alloc &) {
        return outOfMemory(QStringLiteral("保存图片 %1").arg(path));
    }
}

} // namespace image_library

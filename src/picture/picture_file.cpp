/*
 * Reads picture files and turns their bytes into images as they are meant to be shown, with
 * failures returned as text. The bytes that read_file gives go to decode, which detects the format
 * from the content. JPEG then goes through TurboJPEG in decodeJpeg; other formats go through
 * QImageReader, GIF and BMP only after a separate search for missing data. On both ways fit is
 * asked in shown coordinates, after the orientation turn, while the decoders work in stored ones,
 * so sizes are transposed between the two. The first call of decode also sets Qt's allocation
 * limit for the whole process.
 */
#include "picture/picture_file.h"

#include "platform/regular_file.h"

#include <QBuffer>
#include <QImageReader>
#include <QScopeGuard>
#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <gif_lib.h>
#include <turbojpeg.h>

#include <sys/stat.h>

namespace picture {

namespace {

QString openFailure(int error)
{
    switch (error) {
    case ENOENT:
    // ENOTDIR means that a part of the path before the last is no folder, so nothing can exist
    // under it: for the user that is a missing file.
    case ENOTDIR:
        return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有读取权限");
    default:
        return QStringLiteral("无法打开文件: %1").arg(qt_error_string(error));
    }
}

// Takes the file-type bits that readRegularFile stored. When they are 0, because the platform does
// not tell the type, every test fails and the general text at the end is used.
QString notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("不是普通文件（文件夹）");
    if (S_ISFIFO(mode))
        return QStringLiteral("不是普通文件（命名管道）");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("不是普通文件（设备）");
    if (S_ISSOCK(mode))
        return QStringLiteral("不是普通文件（套接字）");
    return QStringLiteral("不是普通文件");
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

// The product is taken in 64 bits, as large sides would overflow an int. At four bytes per pixel
// 16384 × 16384 comes to exactly 1024 MiB and still passes; one more row is refused.
bool overLimit(QSize size)
{
    return qint64(size.width()) * size.height() * 4 > qint64(kAllocationLimitMiB) * 1024 * 1024;
}

QString overLimitText(QSize size)
{
    return QStringLiteral("图片为 %1 像素，解码后超过 %2 MiB 的上限").arg(sizeText(size)).arg(kAllocationLimitMiB);
}

QString cannotDecode(const QByteArray &format, const QString &reason)
{
    return QStringLiteral("无法解码 %1 图片: %2").arg(QString::fromLatin1(format), reason);
}

QString incomplete(const QByteArray &format)
{
    return QStringLiteral("文件不完整: %1 数据在图片结束之前中断").arg(QString::fromLatin1(format));
}

QString outOfMemory()
{
    return QStringLiteral("内存不足，无法解码图片");
}

// Qt's order for an orientation tag: mirrored first, then turned a quarter clockwise.
QImage shownAs(QImage image, QImageIOHandler::Transformations turn)
{
    // A turn by 270 degrees arrives as mirror, flip and a quarter turn together: the first two
    // make 180 degrees and the last adds 90. The quarter turn must come last, since mirroring
    // after it would act on the other axis.
    const bool mirror = turn & QImageIOHandler::TransformationMirror;
    const bool flip = turn & QImageIOHandler::TransformationFlip;
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// The smallest of libjpeg's DCT scalings of stored that is still at least target on both sides.
QSize dctSize(QSize stored, QSize target)
{
    // Starting from stored means that a target larger than the picture, or a missing factor table,
    // gives a decode at full size.
    QSize best = stored;
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor factor = factors[i];
        // Factors above 1 would only enlarge, which costs memory and adds no detail.
        if (factor.num > factor.denom)
            continue;
        // TJSCALED rounds up, as the decoder itself does, so the image made from this size matches
        // the decoder's output. With 4000 × 3000 stored and 900 × 700 wanted, 1/4 gives 1000 × 750
        // and is taken, while 1/8 gives 500 × 375 and is too small.
        const QSize scaled(TJSCALED(stored.width(), factor), TJSCALED(stored.height(), factor));
        if (scaled.width() >= target.width() && scaled.height() >= target.height() && scaled.width() < best.width())
            best = scaled;
    }
    return best;
}

// Pillow's reading of a CMYK JPEG: Adobe's inverted values, then its CMYK to RGB conversion.
void cmykToRgb(QImage &image)
{
    // Rounded division by 255 without dividing: for 255 and 200, t is 51128 and the result is 200.
    const auto mulDiv255 = [](int a, int b) {
        const int t = a * b + 128;
        return ((t >> 8) + t) >> 8;
    };
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            uchar *p = row + 4 * x;
            // The values are stored inverted, so p[3] is 255 minus the black and serves as the
            // brightest value a channel can reach. With k at 200, a first byte of 255 (no cyan)
            // gives red 200, and 0 (full cyan) gives 200 - 200 = 0.
            const int k = p[3];
            const QRgb rgb = qRgb(k - mulDiv255(255 - p[0], k), k - mulDiv255(255 - p[1], k), k - mulDiv255(255 - p[2], k));
            // Both layouts take four bytes per pixel, so each pixel is converted in place. All
            // four inputs have been read by now, and qRgb fills the top byte with 255, as
            // Format_RGB32 expects.
            std::memcpy(p, &rgb, 4);
        }
    }
}

// JPEG through TurboJPEG: libjpeg-turbo's accurate decoding, the same pixels as Pillow's, and
// unlike Qt's reader it tells a file cut short from a whole one.
Decoded decodeJpeg(const QByteArray &bytes, QImageIOHandler::Transformations turn,
                   const std::function<QSize(QSize)> &fit)
{
    const QByteArray format("JPEG");
    const tjhandle handle = tjInitDecompress();
    // Without a handle the error can only be asked for globally, hence the null argument.
    if (!handle)
        return {{}, format, {}, cannotDecode(format, QString::fromLocal8Bit(tjGetErrorStr2(nullptr)))};
    const auto destroy = qScopeGuard([handle] { tjDestroy(handle); });
    // Reads the handle's latest error, so it has to be called before another TurboJPEG call on the
    // same handle replaces it.
    const auto failure = [&] { return cannotDecode(format, QString::fromLocal8Bit(tjGetErrorStr2(handle))); };

    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle, reinterpret_cast<const uchar *>(bytes.constData()), (unsigned long)bytes.size(),
                            &width, &height, &subsampling, &colourspace) != 0)
        return {{}, format, {}, failure()};
    const QSize stored(width, height);
    const bool turned = turn & QImageIOHandler::TransformationRotate90;
    const QSize shown = turned ? stored.transposed() : stored;
    const QSize wanted = fit ? fit(shown) : QSize();
    // QSize tells two cases apart here: the default (-1, -1) is invalid and means the whole
    // picture, while (0, 0) is valid but empty and asks for no pixels. That answer needs the
    // header alone.
    if (wanted.isValid() && wanted.isEmpty())
        return {{}, format, shown, {}};
    // fit answered in shown coordinates, but the decoder works before the turn. For a turned
    // picture a wanted 750 × 1000 therefore becomes a target of 1000 × 750.
    const QSize decoded = wanted.isValid() ? dctSize(stored, turned ? wanted.transposed() : wanted) : stored;
    // The limit applies to the size really decoded, so a huge JPEG can still be opened when a
    // reduced decode fits. The message names the stored size.
    if (overLimit(decoded))
        return {{}, format, shown, cannotDecode(format, overLimitText(stored))};
    QImage image(decoded, QImage::Format_RGB32);
    if (image.isNull())
        return {{}, format, shown, outOfMemory()};
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    // Format_RGB32 is a 32-bit number per pixel with blue in its lowest byte, so the byte order to
    // ask for depends on the machine. CMYK also takes four bytes and borrows the same buffer until
    // cmykToRgb has run.
    const int pixelFormat = cmyk ? TJPF_CMYK : Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRA : TJPF_ARGB;
    uchar *const pixels = image.bits();
    // Each run writes the whole picture into the same buffer from the top, so a second run simply
    // replaces the first. The stride is passed because Qt decides how long a row is.
    const auto run = [&](const QByteArray &input) {
        return tjDecompress2(handle, reinterpret_cast<const uchar *>(input.constData()), (unsigned long)input.size(),
                             pixels, decoded.width(), int(image.bytesPerLine()), decoded.height(), pixelFormat, 0);
    };
    // The second run appends an end marker. If only the marker was missing it succeeds; if picture
    // data were missing, the marker comes too early, libjpeg warns again and the file counts as
    // incomplete.
    if (run(bytes) != 0) {
        if (tjGetErrorCode(handle) != TJERR_WARNING)
            return {{}, format, shown, failure()};
        // libjpeg's warnings leave a whole picture, which Pillow takes too, but for one: the data
        // ran out. A file that lacks no more than its end marker is whole all the same.
        if (std::strcmp(tjGetErrorStr2(handle), "Premature end of JPEG file") == 0
            && run(bytes + QByteArray("\xff\xd9")) != 0)
            return {{}, format, shown, incomplete(format)};
    }
    // This has to come before turning and scaling, which would treat the CMYK bytes as colours and
    // blend them.
    if (cmyk)
        cmykToRgb(image);
    image = shownAs(std::move(image), turn);
    // DCT scaling offers only a few fixed steps, so the rest of the way to the exact size is done
    // here, after the turn, where wanted applies as it is.
    if (wanted.isValid() && image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
        return {{}, format, shown, outOfMemory()};
    return {image, format, shown, {}};
}

// Whether the first frame's pixels are all in a GIF file (the ones after it are never shown).
bool gifComplete(const QByteArray &bytes)
{
    // giflib pulls its input through a callback and hands back only UserData, so the bytes and the
    // reading position travel together in this struct. It must outlive the open handle.
    struct Source
    {
        const QByteArray &bytes;
        qsizetype at = 0;
    } source{bytes};
    const InputFunc read = [](GifFileType *gif, GifByteType *out, int wanted) {
        auto *from = static_cast<Source *>(gif->UserData);
        // Near the end fewer bytes are returned than were asked for, which giflib records as
        // D_GIF_ERR_READ_FAILED. The checks below depend on that code.
        const int n = int(std::min<qsizetype>(wanted, from->bytes.size() - from->at));
        std::memcpy(out, from->bytes.constData() + from->at, size_t(n));
        from->at += n;
        return n;
    };
    int error = 0;
    GifFileType *gif = DGifOpen(&source, read, &error);
    // A file that fails to open for another reason than lack of data is reported as complete, so
    // that Qt's reader gets to judge it.
    if (!gif)
        return error != D_GIF_ERR_READ_FAILED;
    const auto close = qScopeGuard([gif] { DGifCloseFile(gif, nullptr); });
    // Only running out of data counts: anything else giflib objects to is left to Qt's reader.
    const auto whole = [gif](int result) { return result != GIF_ERROR || gif->Error != D_GIF_ERR_READ_FAILED; };
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    // Walks over the extension blocks to the first image. A trailer before any image is no read
    // failure, so it too is left to Qt's reader.
    while (type != IMAGE_DESC_RECORD_TYPE) {
        if (DGifGetRecordType(gif, &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE)
            return whole(GIF_ERROR);
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *extension = nullptr;
            if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR)
                return whole(GIF_ERROR);
            // An extension is a chain of sub-blocks and giflib gives a null pointer at its end.
            // All must be consumed before the next record type can be read.
            while (extension) {
                if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR)
                    return whole(GIF_ERROR);
            }
        }
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return whole(GIF_ERROR);
    std::vector<GifPixelType> line(size_t(std::max(0, gif->Image.Width)));
    // The pixels are decoded only to find out whether the data last. Interlacing changes the order
    // of the rows but not their number, so counting them is enough.
    for (int y = 0; y < gif->Image.Height; ++y) {
        if (DGifGetLine(gif, line.data(), gif->Image.Width) == GIF_ERROR)
            return whole(GIF_ERROR);
    }
    return true;
}

// Whether a BMP file holds all the pixel rows its header declares (BITMAPCOREHEADER or
// BITMAPINFOHEADER and its successors; for run-length coding, the coded size it gives).
bool bmpComplete(const QByteArray &bytes)
{
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    // 26 bytes are the 14-byte file header and the smallest information header of 12 bytes. Below
    // that the fields read next would lie outside the data.
    if (bytes.size() < 26)
        return false;
    const qint64 offset = u32(10);
    const quint32 header = u32(14);
    qint64 width = 0, height = 0, bits = 0, compression = 0, coded = 0;
    if (header == 12) {
        width = u16(18);
        height = u16(20);
        bits = u16(24);
    } else if (header >= 40 && bytes.size() >= 14 + 40) {
        // Width and height are signed in this header. A negative height marks rows stored from the
        // top down, so the size below is computed from absolute values.
        width = qint32(u32(18));
        height = qint32(u32(22));
        bits = u16(28);
        compression = u32(30);
        coded = u32(34);
    } else {
        return header < 40; // cut inside its header, or a header left to Qt's reader
    }
    // Pixels cannot begin inside the headers, so an offset that is too small is raised to their
    // end.
    const qint64 start = std::max<qint64>(offset, 14 + header);
    switch (compression) {
    case 0: // BI_RGB
    case 3: // BI_BITFIELDS
    case 6: // BI_ALPHABITFIELDS
        // Rows are padded to a multiple of four bytes. Three pixels of 24 bits are 72 bits: (72 +
        // 31) / 32 = 3 words, so 12 bytes instead of 9.
        return bytes.size() >= start + (std::abs(width) * bits + 31) / 32 * 4 * std::abs(height);
    case 1: // BI_RLE8
    case 2: // BI_RLE4
        return bytes.size() >= start + coded;
    default:
        return true;
    }
}

} // namespace

FileBytes read_file(const QString &path)
{
    platform::RegularFile file = platform::readRegularFile(path, kMaxFileBytes);
    // Taken before the bytes are moved out. A file that was never opened, or is not regular, gets
    // an empty stamp instead; the other failures keep this one.
    const FileStamp stamp{file.size, file.modifiedNs};
    switch (file.failure) {
    case platform::RegularFile::Failure::None:
        return {std::move(file.bytes), stamp, {}};
    case platform::RegularFile::Failure::Open:
        return {{}, {}, openFailure(file.error)};
    case platform::RegularFile::Failure::NotRegular:
        return {{}, {}, notRegular(mode_t(file.type))};
    case platform::RegularFile::Failure::TooLarge:
        // Shifting by 20 turns bytes into whole MiB, rounding down: 1.5 GiB is shown as 1536
        // against a limit of 1024.
        return {{}, stamp, QStringLiteral("文件过大（%1 MiB，最多 %2 MiB）").arg(stamp.size >> 20).arg(kMaxFileBytes >> 20)};
    case platform::RegularFile::Failure::Read:
        break;
    }
    if (file.error == ENOMEM)
        return {{}, stamp, QStringLiteral("内存不足，无法读取文件")};
    return {{}, stamp, QStringLiteral("读取文件失败: %1").arg(qt_error_string(file.error))};
}

Decoded decode(const QByteArray &bytes, const std::function<QSize(QSize)> &fit)
{
    // A static initialiser runs once, even with several threads, and before the first reader here
    // decodes anything. The comma expression exists only for that side effect.
    static const bool limited = (QImageReader::setAllocationLimit(kAllocationLimitMiB), true);
    Q_UNUSED(limited);
    try {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QByteArray format = reader.format().toUpper();
        if (format.isEmpty())
            return {{}, {}, {}, QStringLiteral("无法识别的图片格式")};
        const QImageIOHandler::Transformations turn = reader.transformation();
        if (format == "JPEG")
            return decodeJpeg(bytes, turn, fit);
        // Some formats cannot tell their size before decoding. It is then invalid, and fit is not
        // asked until the image is there.
        const QSize stored = reader.size();
        const bool turned = turn & QImageIOHandler::TransformationRotate90;
        const QSize shown = turned ? stored.transposed() : stored;
        // Qt's GIF and BMP readers give a picture cut short as if it were whole.
        if ((format == "GIF" && !gifComplete(bytes)) || (format == "BMP" && !bmpComplete(bytes)))
            return {{}, format, shown, incomplete(format)};
        const QSize wanted = fit && shown.isValid() ? fit(shown) : QSize();
        if (wanted.isValid() && wanted.isEmpty())
            return {{}, format, shown, {}};
        // The scaled size applies before the turn.
        reader.setAutoTransform(true);
        // For a stored 4000 × 3000 shown as 3000 × 4000, a wanted 750 × 1000 is passed on as 1000
        // × 750.
        if (wanted.isValid() && wanted != shown)
            reader.setScaledSize(turned ? wanted.transposed() : wanted);
        QImage image;
        if (!reader.read(&image)) {
            // Qt says only "Unknown error" when its allocation limit refuses the picture.
            QString reason = reader.errorString();
            // The size is checked first because it gives the exact reason; the vaguer text is for
            // pictures whose size gives no such proof.
            if (stored.isValid() && overLimit(stored))
                reason = overLimitText(stored);
            else if (reader.error() == QImageReader::UnknownError)
                reason = QStringLiteral("文件已损坏，或解码后超过 %1 MiB 的上限").arg(kAllocationLimitMiB);
            return {{}, format, shown, cannotDecode(format, reason)};
        }
        const QSize whole = shown.isValid() ? shown : image.size();
        // A format that knows its size only once decoded is fitted afterwards.
        if (!shown.isValid() && fit) {
            // An empty size makes scaled() return a null image, so the caller gets just size and
            // format here too.
            const QSize late = fit(whole);
            if (late.isValid() && late != whole)
                image = image.scaled(late, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        return {image, format, whole, {}};
    } catch (const std::bad_alloc &) {
        return {{}, {}, {}, outOfMemory()};
    }
}

} // namespace picture

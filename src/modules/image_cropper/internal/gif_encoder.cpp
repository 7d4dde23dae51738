/*
 * Turns one QImage into a single-frame GIF held in memory. The pixels become RGBA8888,
 * libimagequant picks a palette and writes one index byte per pixel, and giflib compresses those
 * indices row by row through a callback that appends to a QByteArray. A failure reported by a
 * library returns early with a message and empty bytes, so callers test the error text. Library
 * handles sit in unique_ptr, except the GifFileType, which is closed by hand.
 */
#include "modules/image_cropper/internal/gif_encoder.h"

#include <QImage>

#include <memory>

#include <gif_lib.h>
#include <libimagequant.h>

namespace image_library {

namespace {

// giflib calls this for each chunk of output. UserData is the QByteArray handed to EGifOpen, and
// returning the full length tells giflib that the write succeeded.
int appendToBuffer(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

struct LiqDeleter
{
    void operator()(liq_attr *p) const { liq_attr_destroy(p); }
    void operator()(liq_image *p) const { liq_image_destroy(p); }
    void operator()(liq_result *p) const { liq_result_destroy(p); }
    void operator()(ColorMapObject *p) const { GifFreeMapObject(p); }
};

} // namespace

EncodedGif encode_gif(const QImage &image)
{
    constexpr int kMaxSide = 65535; // the format's 16-bit fields
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        return {{}, QStringLiteral("无法编码为 GIF: GIF 图片的宽和高最多 %1 像素，这张图片为 %2 × %3")
                        .arg(kMaxSide).arg(image.width()).arg(image.height())};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
        return {{}, QStringLiteral("内存不足，无法把图片转换为 GIF 的调色板图片")};
    Q_ASSERT(rgba.bytesPerLine() == rgba.width() * 4);

    std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
    // The liq_image refers to the pixels of rgba without copying them, so rgba must live longer;
    // being declared first, it is destroyed after input.
    std::unique_ptr<liq_image, LiqDeleter> input(
        attr ? liq_image_create_rgba(attr.get(), rgba.constBits(), rgba.width(), rgba.height(), 0) : nullptr);
    liq_result *quantized = nullptr;
    if (!input || liq_image_quantize(input.get(), attr.get(), &quantized) != LIQ_OK)
        return {{}, QStringLiteral("无法编码为 GIF: 无法为图片生成调色板 (libimagequant)")};
    std::unique_ptr<liq_result, LiqDeleter> result(quantized);
    QByteArray indices(qsizetype(rgba.width()) * rgba.height(), Qt::Uninitialized);
    if (liq_write_remapped_image(result.get(), input.get(), indices.data(), size_t(indices.size())) != LIQ_OK)
        return {{}, QStringLiteral("无法编码为 GIF: 无法把图片映射到调色板 (libimagequant)")};
    const liq_palette *palette = liq_get_palette(result.get());

    // giflib wants a colour table whose size is a power of two.
    int tableSize = 2;
    // A palette of 5 colours gives a table of 8, one of 256 stays at 256, and a single colour
    // still gets 2 entries.
    while (tableSize < int(palette->count))
        tableSize *= 2;
    std::unique_ptr<ColorMapObject, LiqDeleter> colours(GifMakeMapObject(tableSize, nullptr));
    if (!colours)
        return {{}, QStringLiteral("内存不足，无法生成 GIF 的颜色表")};
    // Entries past the palette are filled with black; no index refers to them.
    for (int i = 0; i < tableSize; ++i) {
        const liq_color c = i < int(palette->count) ? palette->entries[i] : liq_color{0, 0, 0, 255};
        colours->Colors[i] = GifColorType{c.r, c.g, c.b};
    }

    QByteArray bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, appendToBuffer, &error);
    if (!gif)
        return {{}, QStringLiteral("无法编码为 GIF: %1").arg(QString::fromUtf8(GifErrorString(error)))};
    bool ok = EGifPutScreenDesc(gif, rgba.width(), rgba.height(), 8, 0, colours.get()) == GIF_OK
        && EGifPutImageDesc(gif, 0, 0, rgba.width(), rgba.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < rgba.height(); ++y) {
        auto *line = reinterpret_cast<GifPixelType *>(indices.data() + qsizetype(y) * rgba.width());
        ok = EGifPutLine(gif, line, rgba.width()) == GIF_OK;
    }
    // Read before closing, because EGifCloseFile frees gif. The close runs after a failed write
    // too, so the handle is released, and the earlier error is then the one reported.
    const int writeError = gif->Error;
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    if (!ok || !closed)
        return {{}, QStringLiteral("无法编码为 GIF: %1").arg(QString::fromUtf8(GifErrorString(ok ? error : writeError)))};
    return {bytes, {}};
}

} // namespace image_library

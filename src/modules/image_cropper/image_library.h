#pragma once

#include "picture/picture_file.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// The cropper's image library: decoding by content, crop, a Lanczos resampler that matches Pillow's
// LANCZOS filter, and encoding through a temporary file. Every function catches its own allocation
// failures and reports them as an error text.
namespace image_library {

// Pictures are QImage::Format_RGB32 (8-bit RGB, one padding byte): one buffer can then serve a
// picture and its pixmap without a copy.
struct LoadedImage
{
    QImage image;
    QString format; // "PNG", "JPEG", "WEBP", "BMP", "GIF"… as detected from the content
    QSize size;     // the whole picture as shown, also when image is smaller
    picture::FileStamp stamp; // the file as it was read; unset when it could not be read
    QString error;  // set, and image null, on failure; names no file, the caller does
};
// The first frame as shown (turned by its orientation tag), converted to RGB32 (an alpha channel
// is dropped, not blended). fit, as picture::decode takes it, gives a smaller size to decode to.
[[nodiscard]] LoadedImage load_rgb(const QString &path, const std::function<QSize(QSize)> &fit = {});

struct Result
{
    QImage image;
    QString error;
};
// Right and bottom are exclusive. The result shares the source's pixels (it is a view that copies on
// write). A box without area or reaching outside the picture is an error.
[[nodiscard]] Result crop(const QImage &image, int left, int top, int right, int bottom);
// Pillow's LANCZOS resize (support 3 × max(1, scale), two passes in 8-bit fixed point), bit for bit;
// threads > 1 splits the rows of each pass.
[[nodiscard]] Result resize_lanczos(const QImage &image, QSize size, int threads = 1);

struct SaveOptions
{
    QByteArray format; // "JPEG", "PNG", "WEBP", "BMP", "GIF", or any other format Qt writes
    int quality = -1;  // -1: the encoder's default
    bool optimize = false; // PNG: highest compression level; JPEG: optimised Huffman tables
};
// Writes through a temporary file in the target's folder, renamed over the target only when the whole
// file is written: a failure leaves no partial file and an existing file as it was.
// Returns an error text, empty on success.
[[nodiscard]] QString save(const QImage &image, const QString &path, const SaveOptions &options);

} // namespace image_library

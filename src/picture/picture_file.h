#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// Picture files as the program reads them: whole, only when they are regular files, only when
// no part of the picture is missing, and as they are meant to be shown (turned by their
// orientation tag).
namespace picture {

// A file's size and modification time when it was read; another stamp later means the file was
// changed in between.
struct FileStamp
{
    qint64 size = -1;
    qint64 modified_ns = 0; // since the epoch
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// No picture the decoders take (at most 1 GiB decoded) comes in a larger file.
inline constexpr qint64 kMaxFileBytes = qint64(1) << 30;

struct FileBytes
{
    QByteArray bytes;
    FileStamp stamp;
    QString error; // set, and bytes empty, on failure; names no file, the caller does
};
// Reads the whole file. Anything but a regular file (a named pipe, a device, a folder) is refused
// without waiting on it.
[[nodiscard]] FileBytes read_file(const QString &path);

// Decoded pictures larger than this are refused (Qt's 128 MB default rejects ordinary 50 MP photos);
// 1 GiB holds 268 MP at four bytes per pixel.
inline constexpr int kAllocationLimitMiB = 1024;

struct Decoded
{
    QImage image;      // the first frame as shown, in the decoder's own pixel format
    QByteArray format; // "PNG", "JPEG", "WEBP", "BMP", "GIF"… as detected from the content
    QSize size;        // the whole picture as shown, also when image is smaller
    QString error;     // set, and image null, on failure; names no file, the caller does
};
// Decodes a picture file's bytes, applying its orientation tag. A JPEG, GIF or BMP cut short is
// an error, as a PNG or WEBP is. fit gives, for the picture's size
// as shown, the size to decode it to; without it, or when it gives an invalid size, the picture
// comes whole, and when it gives an empty size, only its size and format.
[[nodiscard]] Decoded decode(const QByteArray &bytes, const std::function<QSize(QSize)> &fit = {});

} // namespace picture

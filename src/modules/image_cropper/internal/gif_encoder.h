#pragma once

#include <QByteArray>
#include <QString>

class QImage;

namespace image_library {

struct EncodedGif
{
    QByteArray bytes;
    QString error; // set, and bytes empty, on failure
};
// One frame of at most 256 colours chosen by libimagequant (with its default dithering), written by giflib.
EncodedGif encode_gif(const QImage &image);

} // namespace image_library

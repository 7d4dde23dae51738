#pragma once

#include "modules/image_cropper/image_library.h"

#include "picture/picture_file.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// A whole number as the size fields take it: white space around it, an optional sign, Unicode
// decimal digits with single underscores between them; none when it is not one or not an int.
[[nodiscard]] std::optional<int> parse_whole_number(const QString &text);

struct FileNameParts
{
    QString base;
    QString extension; // from the last dot on, dot included; empty when there is none
};
// Leading dots do not begin an extension: ".hidden" has none.
FileNameParts split_file_name(const QString &file_name);

// The output file's name without its extension, by the naming rule's text; sequence counts
// from 1 and is written with at least four digits.
QString output_base_name(const QString &rule, int sequence, const QString &base);

struct OutputFormat
{
    QString extension;
    image_library::SaveOptions options;
};
// By the format box's text; "保持原始" (and any unknown text) keeps the source's format and its
// extension in lower case.
OutputFormat output_format(const QString &choice, const QString &source_extension, const QString &original_format);

// Pictures that a batch save decodes at once: a few, so that its memory stays bounded whatever
// the number of cards; past the first, no more than SAVE_PIXEL_BUDGET source pixels between them.
inline constexpr int SAVE_WORKERS = 3;
inline constexpr qint64 SAVE_PIXEL_BUDGET = 100000000;

// One card's part of a batch save, taken from the card and the page when the card's turn comes.
struct SaveJob
{
    QString source;           // the card's image path
    picture::FileStamp stamp; // the file as the card read it
    QRect box;                // in the pixels of the picture as shown
    QSize size;               // the output size
    QString target;           // the output file
    image_library::SaveOptions options;
    int threads = 1;          // for the resize
};
// Reads the source again, refuses it when it is no longer the file the card was made from, and
// writes the box resized to the output size. The error text, empty on success. Runs on any thread.
[[nodiscard]] QString save_cropped(const SaveJob &job);

#pragma once

#include "modules/image_cropper/image_library.h"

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

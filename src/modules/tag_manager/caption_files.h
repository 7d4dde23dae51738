#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// White space for tags: U+0009..U+000D, U+001C..U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 (not U+FEFF, not U+200B).
bool is_caption_space(char32_t c);
QString strip_caption_space(QStringView text);

// The caption without the byte-order mark that a file read with one keeps in front of it.
QStringView without_byte_order_mark(QStringView content);

// The caption's tags: split at every comma, each piece stripped, empty pieces dropped.
using TagViews = QList<QStringView>;
TagViews tag_views(QStringView content);

// Edits the caption's tag list and joins it back with ", ". A leading byte-order mark is
// kept in front of the result rather than treated as part of the first tag. Views the
// edit adds must stay valid until the call returns.
QString rewrite_tag_list(const QString &content, const std::function<void(TagViews &)> &edit);

// The caption path of an image: base_folder + the image's name without its extension + ".txt",
// when anything exists there (a link to nothing does not count).
std::optional<QString> find_txt_path(const QString &image_path);

struct ReadResult
{
    std::optional<QString> text;
    QString error; // non-empty exactly when text is missing
};
// The whole file as strict UTF-8, CR LF and lone CR read as LF, a leading BOM kept.
ReadResult read_file_content(const QString &txt_path);

// Writes content as UTF-8 with CR LF line ends, no BOM added. A caption that may not be
// written is refused, as opening it would be. The file keeps its mode, owner and links; it
// is replaced through a temporary file and a rename where that keeps them all, and written in
// place only after its new length is reserved, so a failed write (a full disk) leaves the old
// text in place. Returns the error text on failure.
std::optional<QString> write_file_content(const QString &txt_path, const QString &content);

// Inserts tag_to_add at "Top", "Middle" (index n / 2) or, for any other position, the end.
QString apply_tag_modification(const QString &content, const QString &tag_to_add,
                               const QString &position);

/*
 * Turns the page's text choices into numbers, file names and save options, and carries out one
 * card's save. The parsing and naming helpers depend on their arguments alone. save_cropped reads,
 * checks, crops, resizes and writes in that order, and the first step that fails ends the job with
 * its error text.
 */
#include "modules/image_cropper/batch_save.h"

#include <QChar>
#include <QFileInfo>

#include <limits>
#include <new>

std::optional<int> parse_whole_number(const QString &text)
{
    // Whole code points, so that decimal digits stored as surrogate pairs count as one character.
    const QList<uint> chars = text.trimmed().toUcs4();
    qsizetype i = 0;
    bool negative = false;
    if (i < chars.size() && (chars[i] == '+' || chars[i] == '-')) {
        negative = chars[i] == '-';
        ++i;
    }
    qint64 value = 0;
    bool digits = false;
    bool after_underscore = false;
    for (; i < chars.size(); ++i) {
        const uint c = chars[i];
        // An underscore needs a digit on both sides: "1_000" gives 1000, while "_1", "1__0" and
        // "1_" are refused.
        if (c == '_') {
            if (!digits || after_underscore)
                return std::nullopt;
            after_underscore = true;
            continue;
        }
        if (QChar::category(char32_t(c)) != QChar::Number_DecimalDigit)
            return std::nullopt;
        // Cannot overflow, because the check below keeps value near int's range before the next
        // multiplication.
        value = value * 10 + QChar::digitValue(char32_t(c));
        // One past int's range is enough to know it does not fit either way.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
        digits = true;
        after_underscore = false;
    }
    if (!digits || after_underscore)
        return std::nullopt;
    if (negative)
        value = -value;
    // The limits differ by sign: "-2147483648" is accepted, "2147483648" is not.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

FileNameParts split_file_name(const QString &file_name)
{
    // Skips the leading dots: in ".hidden" first is 1 and the last dot is 0, so the whole name is
    // the base. "a.tar.gz" splits into "a.tar" and ".gz".
    qsizetype first = 0;
    while (first < file_name.size() && file_name[first] == u'.')
        ++first;
    const qsizetype dot = file_name.lastIndexOf(u'.');
    if (dot < first)
        return {file_name, QString()};
    return {file_name.left(dot), file_name.mid(dot)};
}

QString output_base_name(const QString &rule, int sequence, const QString &base)
{
    // Pads without truncating: 7 becomes "0007", 12345 stays as it is.
    const QString number = QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0'));
    if (rule == QStringLiteral("序号_原文件名"))
        return number + u'_' + base;
    if (rule == QStringLiteral("序号"))
        return number;
    return base + QStringLiteral("_cropped");
}

OutputFormat output_format(const QString &choice, const QString &source_extension, const QString &original_format)
{
    if (choice == QStringLiteral("JPG"))
        return {QStringLiteral(".jpg"), {"JPEG", 90, false}};
    if (choice == QStringLiteral("PNG"))
        return {QStringLiteral(".png"), {"PNG", -1, true}};
    if (choice == QStringLiteral("WEBP"))
        return {QStringLiteral(".webp"), {"WEBP", 90, false}};
    return {source_extension.toLower(), {original_format.toLatin1(), -1, false}};
}

QString save_cropped(const SaveJob &job)
{
    try {
        const image_library::LoadedImage source = image_library::load_rgb(job.source);
        // Compared before the image is checked, so a changed file is reported as changed even if
        // it no longer decodes. With a negative size and a file that still exists, the loader's
        // own error is returned below.
        if (source.stamp != job.stamp) {
            if (source.stamp.size >= 0)
                return QStringLiteral("源文件在添加之后已被修改（大小或修改时间不同），请移除后重新添加");
            if (!QFileInfo::exists(job.source))
                return QStringLiteral("源文件在添加之后已被移动或删除");
        }
        if (source.image.isNull())
            return source.error;
        const QRect &box = job.box;
        // Passes the right and bottom edges as x + width and y + height, since QRect's right() and
        // bottom() are one less: a 100 x 50 box at (10, 20) ends at 110 and 70.
        const image_library::Result cropped = image_library::crop(source.image, box.x(), box.y(),
                                                                   box.x() + box.width(), box.y() + box.height());
        if (cropped.image.isNull())
            return cropped.error;
        const image_library::Result resized = image_library::resize_lanczos(cropped.image, job.size, job.threads);
        if (resized.image.isNull())
            return resized.error;
        return image_library::save(resized.image, job.target, job.options);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("内存不足");
    }
}

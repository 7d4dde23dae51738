/*
 * Turns a selected analysis row into a set of lower-case target tags and applies a replacement or
 * deletion to one caption. Splitting and joining are left to rewrite_tag_list(), so the edit here
 * works on views of whole tags.
 */
#include "modules/tag_manager/tag_batch_edit.h"

#include "modules/tag_manager/caption_files.h"
#include "modules/tag_manager/keyword_tables.h"

#include <algorithm>

QSet<QString> batch_targets(bool keyword_row, const QString &text)
{
    if (keyword_row)
        return {text.toLower()};
    const auto &names = CATEGORY_DISPLAY_NAMES();
    const auto named = std::find_if(names.begin(), names.end(), [&](const auto &entry) { return entry.second == text; });
    if (named == names.end() || named->first == QLatin1String("Trigger Word"))
        return {};
    QSet<QString> targets;
    for (const auto &[key, keywords] : KEYWORD_CATEGORIES())
        if (key == named->first)
            for (const QString &keyword : keywords)
                targets.insert(keyword.toLower());
    return targets;
}

QString rewrite_caption(const QString &content, const QSet<QString> &targets, BatchOperation operation,
                        const QString &replacement)
{
    return rewrite_tag_list(content, [&](TagViews &tags) {
        const auto is_target = [&](QStringView tag) { return targets.contains(tag.toString().toLower()); };
        if (operation == BatchOperation::Delete) {
            // Deletion leaves repeated tags alone; the pass below that drops them belongs to
            // replacement.
            tags.removeIf(is_target);
            return;
        }
        TagViews kept;
        kept.reserve(tags.size());
        // The views point into the caption or the replacement, which both outlive the call.
        QSet<QStringView> seen;
        for (QStringView tag : std::as_const(tags)) {
            // Replaced before the repeat test: with "cat" and "dog" as targets and "pet" as
            // replacement, "cat, dog, pet" becomes "pet".
            if (is_target(tag))
                tag = replacement;
            if (!seen.contains(tag)) {
                seen.insert(tag);
                kept.append(tag);
            }
        }
        tags = std::move(kept);
    });
}

/*
 * Counts trigger words and known keywords over many captions and turns the counts into the rows of
 * the analysis tree. A TagCounter takes the captions one at a time; results() then gives a sorted
 * copy, row_texts() draws the distinct words from it, translate_rows() translates those, and
 * fill_analysis_model() joins counts, translations and icons. The shape of the tree matters later:
 * a batch edit tells a keyword row from a category row by its parent.
 */
#include "modules/tag_manager/tag_analysis.h"

#include "modules/tag_manager/caption_files.h"
#include "modules/tag_manager/folder_state.h"
#include "modules/tag_manager/keyword_tables.h"

#include "kit/fluent_icon.h"

#include "translate/translation.h"

#include <QSet>
#include <QStandardItemModel>

#include <algorithm>
#include <exception>

namespace {

const QString TRIGGER_WORD = QStringLiteral("Trigger Word");

// Expects lower-cased text. The hyphen belongs to a token, so "close-up" is looked up whole.
bool is_token_char(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

QStandardItem *read_only_item(const QString &text = {})
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

} // namespace

TagCounter::TagCounter()
{
    // Entered in table order, so a keyword listed twice would belong to the later category.
    for (const auto &[key, keywords] : KEYWORD_CATEGORIES()) {
        // Trigger words are taken from the captions by position, not looked up.
        if (key == TRIGGER_WORD)
            continue;
        for (const QString &keyword : keywords)
            m_keyword_to_category.insert(QStringView(keyword), {key, keyword});
    }
}

// Categories and keywords sit in vectors to keep first-seen order, and the hashes hold positions
// in them. Positions stay right when a push_back moves the elements, where pointers would not.
void TagCounter::count(const QString &category, const QString &keyword)
{
    auto at = m_category_index.constFind(category);
    if (at == m_category_index.cend()) {
        at = m_category_index.insert(category, qsizetype(m_categories.size()));
        m_categories.push_back({category, {}, {}});
    }
    Category &counts = m_categories[size_t(*at)];
    const auto found = counts.index.constFind(keyword);
    if (found != counts.index.cend()) {
        ++counts.keywords[size_t(*found)].count;
        return;
    }
    counts.index.insert(keyword, qsizetype(counts.keywords.size()));
    counts.keywords.push_back({keyword, 1});
}

void TagCounter::add_caption(const QString &caption)
{
    // A byte-order mark read from the file stays in front of the caption, not in its first tag.
    const QStringView first_line = without_byte_order_mark(QStringView(caption).left(caption.indexOf(u'\n')));
    // left() with the -1 of a failed search gives the whole text, so a line without a comma is one
    // tag. For "sks, red" and a second line "blue", the trigger is "sks".
    const QStringView first_tag = first_line.left(first_line.indexOf(u','));
    const QString trigger = strip_caption_space(first_tag);
    if (!trigger.isEmpty())
        count(TRIGGER_WORD, trigger);

    // The lookups below use views into this copy, so it has to outlive the loop.
    const QString lowered = caption.toLower();
    const qsizetype n = lowered.size();
    for (qsizetype i = 0; i < n;) {
        if (!is_token_char(lowered[i].unicode())) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && is_token_char(lowered[end].unicode()))
            ++end;
        // The whole run of token characters must match: "red" is counted in "red car", but not in
        // "red2".
        const auto found = m_keyword_to_category.constFind(QStringView(lowered).sliced(i, end - i));
        if (found != m_keyword_to_category.cend())
            count(found->category, found->keyword);
        i = end;
    }
}

std::vector<CategoryCount> TagCounter::results() const
{
    std::vector<CategoryCount> ordered;
    ordered.reserve(m_categories.size());
    for (const Category &c : m_categories) {
        CategoryCount out{c.key, c.keywords};
        // A stable sort, so that equal counts keep their first-counted order.
        std::stable_sort(out.keywords.begin(), out.keywords.end(),
                         [](const KeywordCount &a, const KeywordCount &b) { return a.count > b.count; });
        ordered.push_back(std::move(out));
    }
    // Keys are unique here, so a plain sort gives a fixed order.
    std::sort(ordered.begin(), ordered.end(),
              [](const CategoryCount &a, const CategoryCount &b) { return code_point_less(a.key, b.key); });
    return ordered;
}

// A word can occur both as a trigger word and as a keyword; it is listed once and both rows share
// its translation.
QStringList row_texts(const std::vector<CategoryCount> &results)
{
    QStringList texts;
    QSet<QString> seen;
    for (const CategoryCount &category : results)
        for (const KeywordCount &k : category.keywords)
            if (!k.keyword.isEmpty() && !seen.contains(k.keyword)) {
                seen.insert(k.keyword);
                texts.append(k.keyword);
            }
    return texts;
}

QHash<QString, QString> translate_rows(translate::Translation *translator, const QStringList &texts)
{
    QHash<QString, QString> translations;
    if (!translator || texts.isEmpty())
        return translations;
    try {
        const QStringList translated = translator->translateBatch(texts);
        // Pairs texts and translations by position and stops at the shorter list; a text left over
        // gets no entry.
        for (qsizetype i = 0; i < texts.size() && i < translated.size(); ++i)
            translations.insert(texts[i], translated[i]);
        return translations;
    } catch (const std::exception &) {
        // One failing text fails the batch: take them one by one, so only it reads "N/A".
    }
    for (const QString &text : texts) {
        try {
            translations.insert(text, translator->translate(text));
        } catch (const std::exception &) {
        }
    }
    return translations;
}

void fill_analysis_model(QStandardItemModel &model, const std::vector<CategoryCount> &results,
                         const QHash<QString, QString> &translations, const QMap<QString, QIcon> &icons)
{
    QHash<QString, QString> names;
    for (const auto &[key, name] : CATEGORY_DISPLAY_NAMES())
        names.insert(key, name);
    const QIcon question = kit::icon(kit::FluentIcon::QUESTION);
    QStandardItem *root = model.invisibleRootItem();
    for (const CategoryCount &category : results) {
        QStandardItem *category_item = read_only_item(names.value(category.key, category.key));
        category_item->setIcon(icons.value(category.key, question));
        // The model takes ownership of the items. The two empty cells give a category row the same
        // three columns as its keyword rows.
        root->appendRow({category_item, read_only_item(), read_only_item()});
        for (const KeywordCount &k : category.keywords) {
            QStandardItem *keyword = read_only_item(k.keyword);
            // Left as the column reads; centred in the row's height like the count beside it.
            keyword->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            QStandardItem *count = read_only_item(QString::number(k.count));
            count->setTextAlignment(Qt::AlignCenter);
            QStandardItem *translation = read_only_item(translations.value(k.keyword, QStringLiteral("N/A")));
            translation->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            category_item->appendRow({keyword, count, translation});
        }
    }
}

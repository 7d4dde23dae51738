#pragma once

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class QStandardItemModel;

namespace translate {
class Translation;
}

struct KeywordCount
{
    QString keyword;
    int count = 0;
};

struct CategoryCount
{
    QString key;
    std::vector<KeywordCount> keywords;
};

// Counts, caption by caption, the trigger word (first tag of the first line, as written, behind
// a leading byte-order mark) and every token of the lower-cased caption that is a keyword of
// KEYWORD_CATEGORIES.
class TagCounter
{
public:
    TagCounter();

    void add_caption(const QString &caption);
    // The categories that occurred, by key in code-point order; their keywords by count,
    // highest first, equal counts in the order they were first counted.
    std::vector<CategoryCount> results() const;

private:
    struct Category
    {
        QString key;
        std::vector<KeywordCount> keywords; // first-counted order
        QHash<QString, qsizetype> index;
    };
    void count(const QString &category, const QString &keyword);

    struct Keyword
    {
        QString category;
        QString keyword;
    };
    // Keyword (viewing the table's own strings, which live as long as the program) -> its entry.
    QHash<QStringView, Keyword> m_keyword_to_category;
    std::vector<Category> m_categories; // first-created order
    QHash<QString, qsizetype> m_category_index;
};

// The distinct keyword texts of the results in tree order, empty ones left out.
QStringList row_texts(const std::vector<CategoryCount> &results);

// Text -> translation for the given texts, through one batched call; a text whose translation
// fails is left out, so its cell reads "N/A". Without a translator the map is empty.
QHash<QString, QString> translate_rows(translate::Translation *translator, const QStringList &texts);

// Appends the analysis rows to the model: per category its display name with its icon (the
// question icon when it has none) and two empty cells, and under it per keyword the keyword,
// its count and its translation or "N/A". Every item is read-only.
void fill_analysis_model(QStandardItemModel &model, const std::vector<CategoryCount> &results,
                         const QHash<QString, QString> &translations, const QMap<QString, QIcon> &icons);

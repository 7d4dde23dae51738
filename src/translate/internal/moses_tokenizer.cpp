/*
 * Converts text to escaped tokens and tokens back to text. Tokenizing pads symbols with spaces
 * through an ordered list of regex rules, splits on those spaces, separates final periods and
 * escapes last; detokenizing undoes the escapes and then decides for each token whether a space
 * goes before it. The language given at construction selects between these English rules and a
 * plain split on spaces for codes starting with "zh". Normalizing is a separate step that
 * tokenizing does not run itself. The rule tables are built on first use and shared by all
 * instances.
 */
#include "translate/internal/moses_tokenizer.h"

#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace translate {

namespace {

// Words after which a period does not end the word.
const QSet<QString> &nonBreakingPrefixes()
{
    // Stored without the period and compared with case: "Dr." is kept whole, "dr." is split.
    static const QSet<QString> prefixes{
        QStringLiteral("Mr"),   QStringLiteral("Mrs"),  QStringLiteral("Ms"),   QStringLiteral("Dr"),
        QStringLiteral("Prof"), QStringLiteral("St"),   QStringLiteral("Jr"),   QStringLiteral("Sr"),
        QStringLiteral("vs"),   QStringLiteral("etc"),  QStringLiteral("No"),   QStringLiteral("Fig"),
        QStringLiteral("Inc"),  QStringLiteral("Ltd"),  QStringLiteral("Co"),   QStringLiteral("Mt"),
        QStringLiteral("Gen"),  QStringLiteral("Col"),  QStringLiteral("Capt"), QStringLiteral("Rev")};
    return prefixes;
}

const QList<QPair<QString, QString>> &escapes()
{
    // The ampersand must come first, or the "&" of a fresh "&lt;" would be escaped again.
    // Detokenizing walks the table backwards for the same reason: "&amp;lt;" has to become "&lt;"
    // and not "<".
    static const QList<QPair<QString, QString>> table{
        {QStringLiteral("&"), QStringLiteral("&amp;")},  {QStringLiteral("|"), QStringLiteral("&#124;")},
        {QStringLiteral("<"), QStringLiteral("&lt;")},   {QStringLiteral(">"), QStringLiteral("&gt;")},
        {QStringLiteral("'"), QStringLiteral("&apos;")}, {QStringLiteral("\""), QStringLiteral("&quot;")},
        {QStringLiteral("["), QStringLiteral("&#91;")},  {QStringLiteral("]"), QStringLiteral("&#93;")}};
    return table;
}

bool isCjk(QChar c)
{
    const auto u = c.unicode();
    // The last two ranges cover ideographic punctuation and full-width forms, so a space beside
    // U+3002 or U+FF0C is dropped as well.
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x3000 && u <= 0x303F)
           || (u >= 0xFF00 && u <= 0xFFEF);
}

struct Rule
{
    QRegularExpression pattern;
    QString with;
};

std::vector<Rule> rules(std::initializer_list<std::pair<const char *, const char *>> table)
{
    std::vector<Rule> out;
    for (const auto &[pattern, with] : table)
        out.push_back({QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption),
                       QString::fromUtf8(with)});
    return out;
}

// Each rule works on the result of the one before, so the order of a table is part of its meaning.
QString apply(QString s, const std::vector<Rule> &table)
{
    for (const auto &rule : table)
        s.replace(rule.pattern, rule.with);
    return s;
}

// Quotes, dashes, ellipses and spaces as the Moses normaliser writes them.
const std::vector<Rule> &punctuationRules()
{
    static const std::vector<Rule> table = rules({
        {"[\\x{201C}\\x{201D}\\x{201E}\\x{00AB}\\x{00BB}]", "\""},
        {"[\\x{2018}\\x{2019}\\x{201A}\\x{00B4}`]", "'"},
        {"\\x{2013}", "-"},
        {"\\x{2014}", " - "},
        {"\\x{2026}", "..."},
        {"\\x{00A0}", " "},
    });
    return table;
}

const std::vector<Rule> &englishSpacingRules()
{
    // The bracket rules may leave a space before punctuation, which the last rule removes: "f(x),
    // y" becomes "f (x) , y" and then "f (x), y". It must stay last.
    static const std::vector<Rule> table = rules({
        {"\\s*\\(\\s*", " ("},
        {"\\s*\\)\\s*", ") "},
        {" ([,.;:?!])", "\\1"},
    });
    return table;
}

// The English rules of the Moses tokenizer: other symbols apart, commas apart outside numbers,
// apostrophes kept with the following letters ("it 's").
const std::vector<Rule> &englishTokenRules()
{
    // The first rule spares periods, commas, apostrophes and hyphens, which need their context. In
    // "1,000" the comma has digits on both sides, so neither comma rule matches; "a,b" becomes "a
    // , b", "don't" becomes "don 't" and "1990's" becomes "1990 's".
    static const std::vector<Rule> table = rules({
        {"([^\\p{L}\\p{N}\\s\\.'`,\\-])", " \\1 "},
        {"(\\.{2,})", " \\1 "},
        {"([^\\p{N}]),", "\\1 , "},
        {",([^\\p{N}])", " , \\1"},
        {"([^\\p{L}])'([^\\p{L}])", "\\1 ' \\2"},
        {"([^\\p{L}\\p{N}])'(\\p{L})", "\\1 ' \\2"},
        {"(\\p{L})'([^\\p{L}])", "\\1 ' \\2"},
        {"(\\p{L})'(\\p{L})", "\\1 '\\2"},
        {"(\\p{N})'(s)", "\\1 '\\2"},
    });
    return table;
}

} // namespace

MosesTokenizer::MosesTokenizer(const QString &language) : m_chinese(language.startsWith(QLatin1String("zh")))
{
}

QString MosesTokenizer::normalize(const QString &text) const
{
    QString s = text;
    s.remove(QLatin1Char('\r'));
    s = apply(s, punctuationRules());
    if (!m_chinese)
        s = apply(s, englishSpacingRules());
    // Trims the ends and reduces each run of whitespace to one space, including spaces the rules
    // added. Line breaks become spaces too.
    return s.simplified();
}

QStringList MosesTokenizer::tokenize(const QString &text) const
{
    if (m_chinese)
        return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Several rules need a character on each side of the symbol; the added spaces provide one at
    // the ends of the text, as for the quote that opens "'hi".
    const QString s = apply(QLatin1Char(' ') + text.simplified() + QLatin1Char(' '), englishTokenRules());

    static const QRegularExpression letter(QStringLiteral("\\p{L}"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList tokens;
    for (const QString &w : words) {
        // "end." gives "end" and ".", while "U.S." stays whole because its stem has an inner
        // period and a letter. "3.5." has no letter and is split. A lone "." and an ellipsis don't
        // enter here.
        if (w.size() > 1 && w.endsWith(QLatin1Char('.')) && !w.endsWith(QLatin1String(".."))) {
            const QString stem = w.chopped(1);
            const bool keep = nonBreakingPrefixes().contains(stem)
                              || (stem.contains(QLatin1Char('.')) && stem.contains(letter));
            if (!keep) {
                tokens << stem << QStringLiteral(".");
                continue;
            }
        }
        tokens << w;
    }
    // Done after splitting, since the token rules would tear "&" and ";" off an escape.
    for (QString &t : tokens)
        for (const auto &[plain, escaped] : escapes())
            t.replace(plain, escaped);
    return tokens;
}

QString MosesTokenizer::detokenize(const QStringList &tokens) const
{
    QStringList plain;
    for (QString t : tokens) {
        for (auto it = escapes().crbegin(); it != escapes().crend(); ++it)
            t.replace(it->second, it->first);
        plain << t;
    }
    if (m_chinese) {
        QString out = plain.join(QLatin1Char(' '));
        QString result;
        for (int i = 0; i < out.size(); ++i) {
            // One CJK neighbour is enough to drop the space; between two Latin words it stays. The
            // index checks keep both neighbours within the string.
            if (out[i] == QLatin1Char(' ') && i > 0 && i + 1 < out.size() && (isCjk(out[i - 1]) || isCjk(out[i + 1])))
                continue;
            result += out[i];
        }
        return result;
    }
    static const QRegularExpression attachLeft(QStringLiteral("^([,.?!:;%)\\]}]+|'\\p{L}*|n't)$"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression attachRight(QStringLiteral("^[(\\[{$\\x{00A3}\\x{00BF}\\x{00A1}]$"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    QString out;
    // Starts true so that the first token gets no space before it.
    bool glueNext = true;
    bool quoteOpen = false;
    for (const QString &t : plain) {
        bool left = attachLeft.match(t).hasMatch();
        bool right = attachRight.match(t).hasMatch();
        // A straight quote has no direction, so quotes alternate between opening and closing: say
        // " hi " . is joined as say "hi".
        if (t == QLatin1String("\"")) {
            left = quoteOpen;
            right = !quoteOpen;
            quoteOpen = !quoteOpen;
        }
        if (!glueNext && !left)
            out += QLatin1Char(' ');
        out += t;
        glueNext = right;
    }
    return out;
}

} // namespace translate

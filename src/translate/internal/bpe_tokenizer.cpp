/*
 * Splits words into subword pieces for the model and joins its pieces back into text. The
 * constructor reads merge pairs from a file, an earlier pair ranking higher; segment() applies
 * them to one word and remembers the result. Encoding normalises and tokenizes with the source
 * language's rules, while decoding detokenizes with the target's. The cache is shared between
 * calls and guarded by a mutex, the merge table is not changed after construction.
 */
#include "translate/internal/bpe_tokenizer.h"

#include "translate/translate_error.h"

#include <QFile>

namespace translate {

BpeTokenizer::BpeTokenizer(const QString &codesPath, const QString &sourceLanguage, const QString &targetLanguage)
    : m_source(sourceLanguage), m_target(targetLanguage)
{
    QFile file(codesPath);
    if (!file.open(QIODevice::ReadOnly))
        throw TranslateError(QStringLiteral("cannot open BPE codes %1: %2").arg(codesPath, file.errorString()));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    int rank = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (i == 0 && line.startsWith(QLatin1String("#version:"))) {
            m_endInWord = !line.contains(QLatin1String("0.1"));
            continue;
        }
        // A file without a version line is treated as version 0.1, and its first line is read as a
        // pair.
        if (i == 0)
            m_endInWord = false;
        const QStringList pair = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pair.size() != 2)
            continue;
        m_ranks.insert({pair[0], pair[1]}, rank++);
    }
}

// With m_endInWord set, word must not be empty, as the end mark is joined to its last symbol.
QStringList BpeTokenizer::segment(const QString &word) const
{
    {
        std::lock_guard lock(m_cacheMutex);
        auto it = m_cache.constFind(word);
        if (it != m_cache.constEnd())
            return *it;
    }
    static const QString endMark = QStringLiteral("</w>");
    QStringList symbols;
    for (int i = 0; i < word.size(); ++i) {
        // A surrogate pair stays one symbol, so a character outside the basic plane is not cut in
        // two.
        const int len = word[i].isHighSurrogate() && i + 1 < word.size() ? 2 : 1;
        symbols << word.mid(i, len);
        i += len - 1;
    }
    if (m_endInWord)
        symbols.last() += endMark;
    else
        symbols << endMark;
    // Merges the best-ranked neighbouring pair until none is listed. With (l, o) at rank 0 and
    // (lo, w) at rank 1, "lowe" goes l o w e</w>, lo w e</w>, low e</w>, and gives "low@@", "e".
    for (;;) {
        int best = -1, bestRank = INT_MAX;
        for (int i = 0; i + 1 < symbols.size(); ++i) {
            const auto it = m_ranks.constFind({symbols[i], symbols[i + 1]});
            if (it != m_ranks.constEnd() && *it < bestRank) {
                bestRank = *it;
                best = i;
            }
        }
        if (best < 0)
            break;
        const QString first = symbols[best], second = symbols[best + 1];
        QStringList merged;
        for (int i = 0; i < symbols.size(); ++i) {
            // Matches from the left without overlap: a a a becomes aa a.
            if (i + 1 < symbols.size() && symbols[i] == first && symbols[i + 1] == second) {
                merged << first + second;
                ++i;
            } else {
                merged << symbols[i];
            }
        }
        symbols = merged;
    }
    // The mark may stand alone or be merged into the last piece; either way it must not reach the
    // output.
    if (symbols.last() == endMark)
        symbols.removeLast();
    else if (symbols.last().endsWith(endMark))
        symbols.last().chop(endMark.size());
    for (int i = 0; i + 1 < symbols.size(); ++i)
        symbols[i] += QLatin1String("@@");
    // The lock is not held while merging, so two threads may work out the same word; both store
    // the same pieces.
    std::lock_guard lock(m_cacheMutex);
    m_cache.insert(word, symbols);
    return symbols;
}

std::vector<std::string> BpeTokenizer::encode(const QString &text) const
{
    std::vector<std::string> out;
    for (const QString &word : m_source.tokenize(m_source.normalize(text)))
        for (const QString &piece : segment(word))
            out.push_back(piece.toStdString());
    return out;
}

QString BpeTokenizer::decode(const std::vector<std::string> &tokens) const
{
    QStringList words;
    QString current;
    for (const auto &t : tokens) {
        QString piece = QString::fromStdString(t);
        if (piece.endsWith(QLatin1String("@@"))) {
            current += piece.chopped(2);
            continue;
        }
        words << current + piece;
        current.clear();
    }
    // Keeps a last piece that asked for a continuation but got none.
    if (!current.isEmpty())
        words << current;
    return m_target.detokenize(words);
}

} // namespace translate

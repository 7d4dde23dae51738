/*
 * Cuts text into units small enough for a model. splitSentences takes Unicode sentence boundaries,
 * cuts further at Chinese stops and joins again what was cut after an abbreviation. splitByBudget
 * then breaks up a sentence that has too many tokens, at commas first, then at white space, then
 * in the middle. The caller supplies the token count, so the code here depends on no tokenizer.
 */
#include "translate/internal/text_splitter.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace translate {

namespace {

bool endsWithAbbreviation(const QString &sentence)
{
    static const QStringList abbreviations{
        QStringLiteral("Mr."),  QStringLiteral("Mrs."), QStringLiteral("Ms."),  QStringLiteral("Dr."),
        QStringLiteral("Prof."), QStringLiteral("St."), QStringLiteral("Jr."),  QStringLiteral("Sr."),
        QStringLiteral("vs."),  QStringLiteral("e.g."), QStringLiteral("i.e."), QStringLiteral("etc."),
        QStringLiteral("No."),  QStringLiteral("Fig."), QStringLiteral("cf."),  QStringLiteral("approx.")};
    // The pieces keep their trailing space, which would hide the full stop.
    const QString t = sentence.trimmed();
    for (const auto &a : abbreviations)
        if (t.endsWith(a) && (t.size() == a.size() || !t[t.size() - a.size() - 1].isLetter()))
            return true;
    return false;
}

bool isChineseStop(QChar c)
{
    // The ideographic full stop and the full-width exclamation mark, question mark and semicolon.
    return c == QChar(0x3002) || c == QChar(0xFF01) || c == QChar(0xFF1F) || c == QChar(0xFF1B);
}

} // namespace

QStringList splitSentences(const QString &paragraph)
{
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, paragraph);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start) {
            // Chinese stops end a sentence even when no space follows.
            const QString part = paragraph.mid(start, end - start);
            qsizetype from = 0;
            // The cut comes after the last stop of a run, so "？！" stays with its sentence.
            for (qsizetype i = 0; i < part.size(); ++i)
                if (isChineseStop(part[i]) && (i + 1 == part.size() || !isChineseStop(part[i + 1]))) {
                    pieces << part.mid(from, i + 1 - from);
                    from = i + 1;
                }
            if (from < part.size())
                pieces << part.mid(from);
        }
        start = end;
    }
    // Joined before trimming, as the space kept in "Dr. " has to separate it from "Smith left."
    QStringList sentences;
    for (const QString &p : pieces) {
        if (!sentences.isEmpty() && endsWithAbbreviation(sentences.last()))
            sentences.last() += p;
        else
            sentences << p;
    }
    for (QString &s : sentences)
        s = s.trimmed();
    sentences.removeAll(QString());
    return sentences;
}

QStringList splitByBudget(const QString &sentence, int budget, const std::function<int(const QString &)> &tokenCount)
{
    // A single character is returned even when it exceeds the budget, which ends the recursion.
    if (sentence.size() <= 1 || tokenCount(sentence) <= budget)
        return {sentence};
    // A lookbehind matches no characters, so each comma stays at the end of its item: "a, b" gives
    // "a," and " b".
    static const QRegularExpression afterComma(QStringLiteral("(?<=[,\\x{FF0C}\\x{3001}])"));
    static const QRegularExpression afterSpace(QStringLiteral("(?<=\\s)"));
    QStringList items = sentence.split(afterComma, Qt::SkipEmptyParts);
    if (items.size() == 1)
        items = sentence.split(afterSpace, Qt::SkipEmptyParts);
    if (items.size() == 1) {
        // One unbroken run: cut it in halves until each fits.
        const qsizetype half = sentence.size() / 2;
        // With at least two characters both halves are non-empty and shorter, so the recursion
        // ends.
        return splitByBudget(sentence.left(half), budget, tokenCount)
               + splitByBudget(sentence.mid(half), budget, tokenCount);
    }
    QStringList out;
    QString current;
    for (const QString &item : items) {
        // Pieces are filled greedily: with a budget of 10 and items of 4 tokens each, the third
        // would make 12 and starts a new piece. The joined text is counted, since tokens may merge
        // across the seam.
        if (!current.isEmpty() && tokenCount(current + item) > budget) {
            out << current.trimmed();
            current.clear();
        }
        // Too long even alone: the recursion finds no comma to cut at inside it and goes on to
        // words, then halves.
        if (tokenCount(item) > budget) {
            out << splitByBudget(item.trimmed(), budget, tokenCount);
            continue;
        }
        current += item;
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    out.removeAll(QString());
    return out;
}

} // namespace translate

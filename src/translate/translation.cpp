#include "translate/translation.h"

#include "translate/internal/text_splitter.h"
#include "translate/internal/thread_pool.h"
#include "translate/internal/tokenizer.h"
#include "translate/internal/translator.h"
#include "translate/translate_error.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

namespace translate {

namespace {

// Source tokens per piece: leaves room in the 256 output tokens for a longer translation.
constexpr int kTokenBudget = 120;

} // namespace

Translation::Translation(const QString &packageFolder, const QString &fromCode, const QString &toCode,
                         const QString &targetPrefix, std::shared_ptr<ThreadPool> pool)
    : m_from(fromCode), m_to(toCode), m_pool(std::move(pool)),
      m_tokenizer(loadPackageTokenizer(packageFolder, fromCode, toCode)),
      m_translator(std::make_unique<Translator>(TransformerModel::load(QDir(packageFolder).filePath(QStringLiteral("model"))),
                                                *m_pool))
{
    for (const auto &t : targetPrefix.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        m_targetPrefix.push_back(t.toStdString());
}

Translation::~Translation() = default;

QString Translation::translate(const QString &text)
{
    return translateBatch({text}).front();
}

QStringList Translation::translateBatch(const QStringList &texts)
{
    std::lock_guard lock(m_mutex);
    // Each text not yet cached once; per paragraph, its range of pieces.
    QStringList todo;
    QSet<QString> seen;
    std::vector<std::vector<std::pair<size_t, size_t>>> layout;
    std::vector<std::vector<std::string>> pieces;
    for (const QString &text : texts) {
        if (m_cache.contains(text) || seen.contains(text))
            continue;
        seen.insert(text);
        todo << text;
        auto &paragraphs = layout.emplace_back();
        for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
            const size_t begin = pieces.size();
            if (!paragraph.trimmed().isEmpty())
                for (auto &piece : paragraphPieces(paragraph))
                    pieces.push_back(std::move(piece));
            paragraphs.emplace_back(begin, pieces.size());
        }
    }

    // Batches of similar lengths stay full longer: a sentence leaves the batch when it ends.
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pieces[a].size() < pieces[b].size(); });
    std::vector<std::pair<size_t, size_t>> batches;
    for (size_t begin = 0, end = 0; begin < order.size(); begin = end) {
        // Sorted by length: the sentence to add is the longest so far.
        end = begin + 1;
        while (end < order.size() && end - begin < kBatchSentences
               && (end - begin + 1) * pieces[order[end]].size() <= kBatchTokens)
            ++end;
        batches.emplace_back(begin, end);
    }
    std::vector<TokenResult> tokens(pieces.size());
    runBatches(pieces, order, batches, tokens);
    std::vector<QString> translated(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
        translated[i] = m_tokenizer->decode(tokens[i].tokens).trimmed();

    const QString separator = m_to.startsWith(QLatin1String("zh")) ? QString() : QStringLiteral(" ");
    for (qsizetype t = 0; t < todo.size(); ++t) {
        QStringList out;
        for (const auto &[begin, end] : layout[size_t(t)]) {
            QStringList sentences;
            for (size_t i = begin; i < end; ++i)
                sentences << translated[i];
            out << sentences.join(separator);
        }
        m_cache.insert(todo[t], out.join(QLatin1Char('\n')));
    }
    QStringList results;
    for (const QString &text : texts)
        results << m_cache.value(text);
    return results;
}

void Translation::runBatches(const std::vector<std::vector<std::string>> &pieces, const std::vector<size_t> &order,
                             const std::vector<std::pair<size_t, size_t>> &batches, std::vector<TokenResult> &results)
{
    DecodeOptions options;
    options.targetPrefix = m_targetPrefix;
    std::atomic<size_t> next{0};
    const auto run = [&](const Translator &translator) {
        // Longest sentences first: the two halves then run out of work at about the same time.
        for (size_t b; (b = next++) < batches.size();) {
            const auto [begin, end] = batches[batches.size() - 1 - b];
            std::vector<std::vector<std::string>> batch;
            for (size_t i = begin; i < end; ++i)
                batch.push_back(pieces[order[i]]);
            ++m_engineCalls;
            auto got = translator.translate(batch, options);
            for (size_t i = begin; i < end; ++i)
                results[order[i]] = std::move(got[i - begin]);
        }
    };
    const int threads = m_pool->size();
    if (batches.size() < 2 || threads < 2) {
        run(*m_translator);
        return;
    }
    // Two batches at a time, each on half of the compute threads: the serial parts of one's steps
    // (beam search, cache copies) overlap the other's products, and each product has fewer threads
    // to wait for. A sentence's result does not depend on its batch nor on the threads.
    ThreadPool firstHalf(threads / 2), secondHalf(threads - threads / 2);
    const Translator first = m_translator->onPool(firstHalf), second = m_translator->onPool(secondHalf);
    std::exception_ptr error;
    std::thread helper([&] {
        try {
            run(second);
        } catch (...) {
            error = std::current_exception();
            next = batches.size();
        }
    });
    try {
        run(first);
    } catch (...) {
        next = batches.size();
        helper.join();
        throw;
    }
    helper.join();
    if (error)
        std::rethrow_exception(error);
}

std::vector<std::vector<std::string>> Translation::paragraphPieces(const QString &paragraph) const
{
    // The budget split counts the whole sentence first; most sentences fit, so that encoding is kept.
    QString counted;
    std::vector<std::string> countedTokens;
    const auto count = [&](const QString &s) {
        counted = s;
        countedTokens = m_tokenizer->encode(s);
        return int(countedTokens.size());
    };
    std::vector<std::vector<std::string>> pieces;
    for (const QString &sentence : splitSentences(paragraph))
        for (const QString &piece : splitByBudget(sentence, kTokenBudget, count)) {
            auto tokens = piece == counted ? std::exchange(countedTokens, {}) : m_tokenizer->encode(piece);
            counted.clear();
            if (!tokens.empty())
                pieces.push_back(std::move(tokens));
        }
    return pieces;
}

} // namespace translate

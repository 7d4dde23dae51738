#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace translate {

class ThreadPool;
class Tokenizer;
class Translator;
struct TokenResult;

// One direction of an installed package. translate() runs on the calling thread (using the store's
// compute threads inside) and caches each text's result.
class Translation
{
public:
    Translation(const QString &packageFolder, const QString &fromCode, const QString &toCode,
                const QString &targetPrefix, std::shared_ptr<ThreadPool> pool);
    ~Translation();

    QString fromCode() const { return m_from; }
    QString toCode() const { return m_to; }
    // Any length and line breaks: paragraphs and empty lines are kept. Throws TranslateError.
    QString translate(const QString &text);
    // Translates each text like translate(); texts already translated come from the cache, the rest are
    // translated together in batches. Same order as the input. Throws TranslateError.
    QStringList translateBatch(const QStringList &texts);
    // Calls into the engine so far (one per batch of sentences), for tests of the cache.
    qint64 engineCalls() const { return m_engineCalls; }
    // Most sentences per engine call, and most of them times the longest one's tokens: short sentences
    // share the weights in large batches, long ones keep the decoder's caches small.
    static constexpr size_t kBatchSentences = 64;
    static constexpr size_t kBatchTokens = 1024;

private:
    // Translates the batches (ranges of `order`, which indexes pieces) into results[piece].
    void runBatches(const std::vector<std::vector<std::string>> &pieces, const std::vector<size_t> &order,
                    const std::vector<std::pair<size_t, size_t>> &batches, std::vector<TokenResult> &results);
    // The source pieces of one paragraph, already tokenized.
    std::vector<std::vector<std::string>> paragraphPieces(const QString &paragraph) const;

    QString m_from;
    QString m_to;
    std::vector<std::string> m_targetPrefix;
    std::shared_ptr<ThreadPool> m_pool;
    std::unique_ptr<Tokenizer> m_tokenizer;
    std::unique_ptr<Translator> m_translator;
    std::mutex m_mutex;
    QHash<QString, QString> m_cache;
    std::atomic<qint64> m_engineCalls{0};
};

} // namespace translate

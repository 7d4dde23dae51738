#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace translate {

class ThreadPool;
class Tokenizer;
class Translator;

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

private:
    QString translateParagraph(const QString &paragraph);

    QString m_from;
    QString m_to;
    std::vector<std::string> m_targetPrefix;
    std::shared_ptr<ThreadPool> m_pool;
    std::unique_ptr<Tokenizer> m_tokenizer;
    std::unique_ptr<Translator> m_translator;
    std::mutex m_mutex;
    QHash<QString, QString> m_cache;
};

} // namespace translate

#include "translation.h"

#include "internal/text_splitter.h"
#include "internal/tokenizer.h"
#include "internal/translator.h"
#include "translate_error.h"

#include <QDir>
#include <QStringList>

namespace translate {

namespace {

// Source tokens per piece: leaves room in the 256 output tokens for a longer translation.
constexpr int kTokenBudget = 120;
constexpr size_t kBatchSize = 16;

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
    std::lock_guard lock(m_mutex);
    const auto cached = m_cache.constFind(text);
    if (cached != m_cache.constEnd())
        return *cached;
    QStringList out;
    for (const QString &paragraph : text.split(QLatin1Char('\n')))
        out << (paragraph.trimmed().isEmpty() ? QString() : translateParagraph(paragraph));
    const QString result = out.join(QLatin1Char('\n'));
    m_cache.insert(text, result);
    return result;
}

QString Translation::translateParagraph(const QString &paragraph)
{
    const auto count = [this](const QString &s) { return int(m_tokenizer->encode(s).size()); };
    std::vector<std::vector<std::string>> pieces;
    for (const QString &sentence : splitSentences(paragraph))
        for (const QString &piece : splitByBudget(sentence, kTokenBudget, count)) {
            auto tokens = m_tokenizer->encode(piece);
            if (!tokens.empty())
                pieces.push_back(std::move(tokens));
        }

    DecodeOptions options;
    options.targetPrefix = m_targetPrefix;
    QStringList translated;
    for (size_t begin = 0; begin < pieces.size(); begin += kBatchSize) {
        const std::vector<std::vector<std::string>> batch(pieces.begin() + long(begin),
                                                          pieces.begin() + long(std::min(pieces.size(), begin + kBatchSize)));
        for (const auto &r : m_translator->translate(batch, options))
            translated << m_tokenizer->decode(r.tokens).trimmed();
    }
    const bool chinese = m_to.startsWith(QLatin1String("zh"));
    return translated.join(chinese ? QString() : QStringLiteral(" "));
}

} // namespace translate

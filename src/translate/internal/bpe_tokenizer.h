#pragma once

#include "translate/internal/moses_tokenizer.h"
#include "translate/internal/tokenizer.h"

#include <QHash>

#include <mutex>

namespace translate {

// subword-nmt codes (versions 0.1 and 0.2) applied after the Moses-style tokenizer, "@@" marking
// a subword that the next one continues.
class BpeTokenizer : public Tokenizer
{
public:
    BpeTokenizer(const QString &codesPath, const QString &sourceLanguage, const QString &targetLanguage);

    std::vector<std::string> encode(const QString &text) const override;
    QString decode(const std::vector<std::string> &tokens) const override;

    QStringList segment(const QString &word) const;

private:
    QHash<QPair<QString, QString>, int> m_ranks;
    bool m_endInWord = true; // version 0.2: the end mark joins the last character
    MosesTokenizer m_source;
    MosesTokenizer m_target;
    mutable std::mutex m_cacheMutex;
    mutable QHash<QString, QStringList> m_cache;
};

} // namespace translate

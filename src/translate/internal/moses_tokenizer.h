#pragma once

#include <QString>
#include <QStringList>

namespace translate {

// A Moses-style punctuation normaliser, tokenizer and detokenizer: English rules, with Chinese text
// passed through (split on spaces; spaces between Chinese characters dropped when joining).
class MosesTokenizer
{
public:
    explicit MosesTokenizer(const QString &language);

    QString normalize(const QString &text) const;
    QStringList tokenize(const QString &text) const;
    QString detokenize(const QStringList &tokens) const;

private:
    bool m_chinese = false;
};

} // namespace translate

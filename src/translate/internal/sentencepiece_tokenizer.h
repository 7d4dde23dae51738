#pragma once

#include "translate/internal/tokenizer.h"

namespace sentencepiece {
class SentencePieceProcessor;
}

namespace translate {

class SentencePieceTokenizer : public Tokenizer
{
public:
    explicit SentencePieceTokenizer(const QString &modelPath);
    ~SentencePieceTokenizer() override;

    std::vector<std::string> encode(const QString &text) const override;
    // Pieces joined, "▁" read as a space, one leading space dropped.
    QString decode(const std::vector<std::string> &tokens) const override;

private:
    std::unique_ptr<sentencepiece::SentencePieceProcessor> m_processor;
};

} // namespace translate

/*
 * Wraps a SentencePiece model that is loaded once by the constructor: encode asks it for pieces,
 * while decode only joins strings, and failures reported by the library become TranslateError.
 */
#include "translate/internal/sentencepiece_tokenizer.h"

#include "translate/translate_error.h"

#include <sentencepiece_processor.h>

namespace translate {

SentencePieceTokenizer::SentencePieceTokenizer(const QString &modelPath)
    : m_processor(std::make_unique<sentencepiece::SentencePieceProcessor>())
{
    const auto status = m_processor->Load(modelPath.toStdString());
    if (!status.ok())
        throw TranslateError(QStringLiteral("cannot load SentencePiece model %1: %2")
                                 .arg(modelPath, QString::fromStdString(status.ToString())));
}

// Defined here because the header only declares the processor, and deleting it needs the complete
// type.
SentencePieceTokenizer::~SentencePieceTokenizer() = default;

std::vector<std::string> SentencePieceTokenizer::encode(const QString &text) const
{
    std::vector<std::string> pieces;
    const auto status = m_processor->Encode(text.toStdString(), &pieces);
    if (!status.ok())
        throw TranslateError(QStringLiteral("SentencePiece failed: %1").arg(QString::fromStdString(status.ToString())));
    return pieces;
}

QString SentencePieceTokenizer::decode(const std::vector<std::string> &tokens) const
{
    // Joined as bytes and converted once, so a character whose UTF-8 bytes are spread over two
    // tokens still comes out whole.
    std::string joined;
    for (const auto &t : tokens)
        joined += t;
    QString text = QString::fromStdString(joined);
    // "▁Hel", "lo", "▁world" become " Hello world", then "Hello world".
    text.replace(QChar(0x2581), QLatin1Char(' '));
    if (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    return text;
}

} // namespace translate

#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace translate {

// Text to model tokens and back, as a package's tokenizer model defines them.
class Tokenizer
{
public:
    virtual ~Tokenizer() = default;
    virtual std::vector<std::string> encode(const QString &text) const = 0;
    virtual QString decode(const std::vector<std::string> &tokens) const = 0;
};

// sentencepiece.model, or else bpe.model (subword-nmt codes) with the Moses-style tokenizer of the language.
std::unique_ptr<Tokenizer> loadPackageTokenizer(const QString &packageFolder, const QString &fromCode,
                                                const QString &toCode);

} // namespace translate

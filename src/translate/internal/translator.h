#pragma once

#include "translate/internal/transformer_model.h"

#include <memory>
#include <string>
#include <vector>

namespace translate {

class ThreadPool;

struct DecodeOptions
{
    int beamSize = 4;
    float lengthPenalty = 0.2f;
    int maxLength = 256;
    int minLength = 1;
    bool replaceUnknowns = true;
    std::vector<std::string> targetPrefix; // forced, then left out of the result
};

struct TokenResult
{
    std::vector<std::string> tokens; // the end token left out
    float score = 0.f;
};

// Token-level translation with one loaded model: the source side gets BOS/EOS as its config says.
class Translator
{
public:
    Translator(std::shared_ptr<const TransformerModel> model, ThreadPool &pool);

    std::vector<TokenResult> translate(const std::vector<std::vector<std::string>> &sources,
                                       const DecodeOptions &options) const;
    const TransformerModel &model() const { return *m_model; }
    // The same model on other compute threads.
    Translator onPool(ThreadPool &pool) const { return Translator(m_model, pool); }

private:
    std::shared_ptr<const TransformerModel> m_model;
    ThreadPool &m_pool;
};

} // namespace translate

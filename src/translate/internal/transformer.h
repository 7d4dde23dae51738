#pragma once

#include "translate/internal/beam_search.h"
#include "translate/internal/transformer_model.h"

#include <memory>
#include <vector>

namespace translate {

class ThreadPool;

// Runs the encoder over a batch of source sentences, then decodes step by step for the beam search.
// Row r of a step belongs to sentence rowSentence[r]; cross-attention keys and values are computed once.
class TransformerDecoding : public StepModel
{
public:
    TransformerDecoding(const TransformerModel &model, ThreadPool &pool, const std::vector<std::vector<int>> &sources);

    int vocabularySize() const override { return m_model.targetVocabulary.size(); }
    void step(const std::vector<int> &ids, const std::vector<int> &disabled, int position,
              std::vector<float> &logProbs, std::vector<std::vector<float>> *attention) override;
    void select(const std::vector<int> &rows) override;

private:
    void embed(const TransformerStack &stack, const std::vector<int> &ids, const std::vector<int> &positions,
               bool zeroTokens, float *x) const;
    void feedForward(const TransformerLayer &layer, const TransformerStack &stack, float *x, int m);
    void normalize(const LayerNorm &norm, const float *x, int m, float *y);
    void residual(const LayerNorm &norm, bool preNorm, float *x, const float *out, int m);

    const TransformerModel &m_model;
    ThreadPool &m_pool;
    std::vector<int> m_sourceOffset; // first memory row of each sentence
    std::vector<int> m_sourceLength;
    std::vector<std::vector<float>> m_memoryKv; // per decoder layer: [source rows, 2d]
    std::vector<int> m_rowSentence;
    // Keys or values of one row, [steps, d]. Room is reserved many steps at a time and left unwritten,
    // so that its pages are first touched by the attention tasks in parallel rather than by one thread.
    class StepCache
    {
    public:
        StepCache() = default;
        StepCache(const StepCache &other) { *this = other; }
        StepCache(StepCache &&) = default;
        StepCache &operator=(const StepCache &other);
        StepCache &operator=(StepCache &&) = default;
        const float *data() const { return m_data.get(); }
        size_t size() const { return m_size; }
        float *append(size_t count); // room for count more values, not yet written
        float *reserveCopy(const StepCache &other); // room for other's values, to be copied in by the caller
    private:
        std::unique_ptr<float[]> m_data;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };

    std::vector<std::vector<StepCache>> m_selfK; // [layer][row]
    std::vector<std::vector<StepCache>> m_selfV;
    // Scratch of one step or layer, kept so that a step allocates nothing.
    std::vector<float> m_x, m_in, m_qkv, m_ctx, m_out, m_ffnIn, m_hidden, m_ffnOut;
};

} // namespace translate

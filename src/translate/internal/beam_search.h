#pragma once

#include <vector>

namespace translate {

// What the search needs of a decoder: one step over all live rows, and keeping a chosen subset of rows.
class StepModel
{
public:
    virtual ~StepModel() = default;
    virtual int vocabularySize() const = 0;
    // Feeds one token per row at `position`; fills log-probabilities [rows, vocabulary] and, when asked,
    // each row's attention over its sentence's source positions. disabled[r] (or -1) is a token row r
    // may not take: its logit counts as minus infinity in the softmax, so the other tokens share its
    // probability, and its log-probability is minus infinity.
    virtual void step(const std::vector<int> &ids, const std::vector<int> &disabled, int position,
                      std::vector<float> &logProbs, std::vector<std::vector<float>> *attention) = 0;
    // The next step continues from these rows (indices into the last step's rows, repeats allowed).
    virtual void select(const std::vector<int> &rows) = 0;
};

struct SearchOptions
{
    int beamSize = 4;
    float lengthPenalty = 0.2f;
    int maxLength = 256;
    int minLength = 1;
    int startId = 0;
    int eosId = 0;
    bool keepAttention = false;
};

struct Hypothesis
{
    std::vector<int> ids; // without the prefix and the end token
    float score = 0.f;    // cumulative log-probability / length^penalty, the length counting the end token
    std::vector<std::vector<float>> attention; // one per entry of ids
};

class ThreadPool;

// Beam search over `sentences` sentences whose rows the model holds in order, one row each at the start.
// prefixes[s] is forced first for sentence s. Each result list is best first. With a pool, the
// sentences' candidates of a step are searched in parallel (same results).
std::vector<std::vector<Hypothesis>> beamSearch(StepModel &model, const std::vector<std::vector<int>> &prefixes,
                                                const SearchOptions &options, ThreadPool *pool = nullptr);

} // namespace translate

#include "beam_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace translate {

namespace {

struct Beam
{
    std::vector<int> ids; // every token so far, prefix included
    std::vector<std::vector<float>> attention;
    float logProb = 0.f;
};

struct SentenceState
{
    std::vector<Beam> beams;
    std::vector<Hypothesis> finished;
    bool done = false;
};

constexpr float kNegInf = -std::numeric_limits<float>::infinity();

Hypothesis finish(const Beam &parent, int token, float logProb, const std::vector<float> *attention, size_t prefix,
                  int eos, float penalty)
{
    Hypothesis h;
    std::vector<int> ids = parent.ids;
    ids.push_back(token);
    auto att = parent.attention;
    if (attention)
        att.push_back(*attention);
    const auto length = float(ids.size());
    h.score = logProb / std::pow(length, penalty);
    if (ids.back() == eos) {
        ids.pop_back();
        if (!att.empty())
            att.pop_back();
    }
    const size_t skip = std::min(prefix, ids.size());
    h.ids.assign(ids.begin() + long(skip), ids.end());
    if (!att.empty())
        h.attention.assign(att.begin() + long(std::min(skip, att.size())), att.end());
    return h;
}

} // namespace

std::vector<std::vector<Hypothesis>> beamSearch(StepModel &model, const std::vector<std::vector<int>> &prefixes,
                                                const SearchOptions &o)
{
    const int vocab = model.vocabularySize();
    const int k = std::max(o.beamSize, 1);
    std::vector<SentenceState> states(prefixes.size());
    for (auto &s : states)
        s.beams.resize(1);

    std::vector<float> logProbs;
    std::vector<std::vector<float>> attention;
    for (int step = 0; step < o.maxLength; ++step) {
        std::vector<int> ids;
        for (const auto &s : states)
            if (!s.done)
                for (const auto &b : s.beams)
                    ids.push_back(b.ids.empty() ? o.startId : b.ids.back());
        if (ids.empty())
            break;
        model.step(ids, step, logProbs, o.keepAttention ? &attention : nullptr);

        const bool last = step == o.maxLength - 1;
        std::vector<int> keepRows;
        int row0 = 0;
        for (size_t si = 0; si < states.size(); ++si) {
            auto &s = states[si];
            if (s.done)
                continue;
            const auto &prefix = prefixes[si];
            const int rows = int(s.beams.size());
            const bool forced = size_t(step) < prefix.size();
            const bool eosBanned = !forced && step - int(prefix.size()) < o.minLength;
            std::vector<float> cand(size_t(rows) * vocab);
            for (int r = 0; r < rows; ++r) {
                const float *lp = logProbs.data() + size_t(row0 + r) * vocab;
                float *c = cand.data() + size_t(r) * vocab;
                const float base = s.beams[size_t(r)].logProb;
                for (int v = 0; v < vocab; ++v)
                    c[v] = base + lp[v];
                if (forced) {
                    const float keep = c[prefix[size_t(step)]];
                    std::fill_n(c, vocab, kNegInf);
                    c[prefix[size_t(step)]] = keep;
                } else if (eosBanned) {
                    c[o.eosId] = kNegInf;
                }
            }
            const int want = std::min<int>(2 * k, int(cand.size()));
            std::vector<int> order(cand.size());
            std::iota(order.begin(), order.end(), 0);
            std::partial_sort(order.begin(), order.begin() + want, order.end(), [&](int a, int b) {
                return cand[size_t(a)] > cand[size_t(b)] || (cand[size_t(a)] == cand[size_t(b)] && a < b);
            });

            std::vector<Beam> next;
            auto extend = [&](int flat) {
                const int r = flat / vocab, token = flat % vocab;
                Beam b = s.beams[size_t(r)];
                b.ids.push_back(token);
                if (o.keepAttention)
                    b.attention.push_back(attention[size_t(row0 + r)]);
                b.logProb = cand[size_t(flat)];
                next.push_back(std::move(b));
                keepRows.push_back(row0 + r);
            };
            for (int i = 0; i < std::min(k, want); ++i) {
                const int flat = order[size_t(i)];
                if (cand[size_t(flat)] == kNegInf)
                    break;
                const int r = flat / vocab, token = flat % vocab;
                if (token == o.eosId || last)
                    s.finished.push_back(finish(s.beams[size_t(r)], token, cand[size_t(flat)],
                                                o.keepAttention ? &attention[size_t(row0 + r)] : nullptr,
                                                prefix.size(), o.eosId, o.lengthPenalty));
                else
                    extend(flat);
            }
            for (int i = k; i < want && int(next.size()) < k && !last; ++i) {
                const int flat = order[size_t(i)];
                if (cand[size_t(flat)] == kNegInf)
                    break;
                if (flat % vocab != o.eosId)
                    extend(flat);
            }
            row0 += rows;
            if (int(s.finished.size()) >= k || next.empty() || last) {
                s.done = true;
                keepRows.resize(keepRows.size() - next.size());
                s.beams.clear();
            } else {
                s.beams = std::move(next);
            }
        }
        if (keepRows.empty())
            break;
        model.select(keepRows);
    }

    std::vector<std::vector<Hypothesis>> results;
    for (auto &s : states) {
        std::stable_sort(s.finished.begin(), s.finished.end(),
                         [](const Hypothesis &a, const Hypothesis &b) { return a.score > b.score; });
        results.push_back(std::move(s.finished));
    }
    return results;
}

} // namespace translate

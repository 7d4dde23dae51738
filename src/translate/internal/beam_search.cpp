/*
 * Extends several candidate token sequences per sentence, one model step at a time, and collects
 * those that end. Each step lays the live beams of all sentences out as consecutive model rows,
 * scores every row against the vocabulary, then picks the survivors per sentence. The survivors'
 * parent rows go back to the model through select(), in the same order as the beams, so row
 * numbers and beams must stay in step from one round to the next. A finished sentence gives up its
 * rows while the others go on.
 */
#include "translate/internal/beam_search.h"

#include "translate/internal/thread_pool.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    // Live beams in the order of their model rows, never more than the beam size; emptied once the
    // sentence is done.
    std::vector<Beam> beams;
    std::vector<Hypothesis> finished;
    bool done = false;
};

constexpr float kNegInf = -std::numeric_limits<float>::infinity();

// Ends a beam with `token` and scores it. The length counts the prefix too: one prefix token, two
// own tokens and the end token give 4, so with penalty 0.2 a log-probability of -1.32 is divided
// by about 1.32 and scores about -1.0.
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
        // The end token's attention row goes with it, which keeps one row per remaining token.
        ids.pop_back();
        if (!att.empty())
            att.pop_back();
    }
    // The search can stop inside the prefix, when ids is shorter than it; the minimum keeps the
    // iterators in range.
    const size_t skip = std::min(prefix, ids.size());
    h.ids.assign(ids.begin() + long(skip), ids.end());
    if (!att.empty())
        h.attention.assign(att.begin() + long(std::min(skip, att.size())), att.end());
    return h;
}

} // namespace

// o.maxLength limits the steps, forced prefix steps included. A beam size below 1 counts as 1.
std::vector<std::vector<Hypothesis>> beamSearch(StepModel &model, const std::vector<std::vector<int>> &prefixes,
                                                const SearchOptions &o, ThreadPool *pool)
{
    const int vocab = model.vocabularySize();
    const int k = std::max(o.beamSize, 1);
    std::vector<SentenceState> states(prefixes.size());
    for (auto &s : states)
        s.beams.resize(1);

    std::vector<float> logProbs;
    std::vector<std::vector<float>> attention;
    for (int step = 0; step < o.maxLength; ++step) {
        std::vector<int> ids, disabled;
        for (size_t si = 0; si < states.size(); ++si) {
            const auto &s = states[si];
            if (s.done)
                continue;
            // With a prefix of 2 and minLength 1, step 2 bans the end token (2 - 2 < 1) and step 3
            // allows it, so one token of the sentence's own comes first.
            const size_t prefix = prefixes[si].size();
            // Too short to end: the end token is masked before the softmax, as the reference runtime does.
            const bool eosBanned = size_t(step) >= prefix && step - int(prefix) < o.minLength;
            for (const auto &b : s.beams) {
                // A beam without tokens is fed the start token; afterwards the row is fed what it
                // chose last.
                ids.push_back(b.ids.empty() ? o.startId : b.ids.back());
                disabled.push_back(eosBanned ? o.eosId : -1);
            }
        }
        if (ids.empty())
            break;
        model.step(ids, disabled, step, logProbs, o.keepAttention ? &attention : nullptr);

        const bool last = step == o.maxLength - 1;
        // Each live sentence's best candidates, found on the pool: the scan over its rows x vocabulary
        // is most of the search's own time.
        std::vector<int> live, firstRow;
        std::vector<std::vector<std::pair<float, int>>> bests;
        for (size_t si = 0, row = 0; si < states.size(); ++si)
            if (!states[si].done) {
                // Walks the sentences in the order in which ids was filled, so firstRow matches
                // the model's rows. With 4 beams, a done sentence and 2 beams, live is {0, 2} and
                // firstRow is {0, 4}.
                live.push_back(int(si));
                bests.emplace_back().reserve(size_t(2 * k) + 1);
                firstRow.push_back(int(row));
                row += states[si].beams.size();
            }
        // True when a is the better one: higher score, or on a tie the lower index. Under this
        // order the heap functions keep the weakest candidate at the front, and the final sort
        // puts the best first.
        const auto worse = [](const std::pair<float, int> &a, const std::pair<float, int> &b) {
            return a.first > b.first || (a.first == b.first && a.second < b.second);
        };
        const auto findBest = [&](int l) {
            const auto &s = states[size_t(live[size_t(l)])];
            const auto &prefix = prefixes[size_t(live[size_t(l)])];
            const int row0 = firstRow[size_t(l)];
            const int rows = int(s.beams.size());
            const bool forced = size_t(step) < prefix.size();
            // The best `want` of rows x vocabulary in one pass: a min-heap on (score, then later index).
            const int want = std::min<int>(2 * k, rows * vocab);
            auto &best = bests[size_t(l)];
            auto offer = [&](float score, int flat) {
                // NaN too, which would break the heap's order.
                if (!(score > kNegInf))
                    return;
                if (int(best.size()) < want) {
                    best.emplace_back(score, flat);
                    std::push_heap(best.begin(), best.end(), worse);
                } else if (score > best.front().first) {
                    // Strictly greater, since indices arrive in rising order: on a tie the earlier
                    // one stays, as `worse` demands.
                    std::pop_heap(best.begin(), best.end(), worse);
                    best.back() = {score, flat};
                    std::push_heap(best.begin(), best.end(), worse);
                }
            };
            for (int r = 0; r < rows; ++r) {
                const float *lp = logProbs.data() + size_t(row0 + r) * vocab;
                const float base = s.beams[size_t(r)].logProb;
                if (forced) {
                    const int token = prefix[size_t(step)];
                    // The forced token is the row's sole candidate and its log-probability still
                    // counts. If that is minus infinity, nothing is offered and the sentence ends
                    // below.
                    offer(base + lp[token], r * vocab + token);
                    continue;
                }
                // Eight tokens at a time are passed over when the best of them would not enter the heap.
                for (int v0 = 0; v0 < vocab; v0 += 8) {
                    const int v1 = std::min(vocab, v0 + 8);
                    float top = lp[v0];
                    for (int v = v0 + 1; v < v1; ++v)
                        top = std::max(top, lp[v]);
                    if (int(best.size()) == want && !(base + top > best.front().first))
                        continue;
                    for (int v = v0; v < v1; ++v)
                        offer(base + lp[v], r * vocab + v);
                }
            }
            std::sort(best.begin(), best.end(), worse);
        };
        // Tasks share no output: each writes its own entry of bests, sized beforehand, and reads
        // the rest. No lock is needed.
        if (pool)
            pool->parallelFor(int(live.size()), 1, [&](int l0, int l1) {
                for (int l = l0; l < l1; ++l)
                    findBest(l);
            });
        else
            for (int l = 0; l < int(live.size()); ++l)
                findBest(l);

        std::vector<int> keepRows;
        for (size_t l = 0; l < live.size(); ++l) {
            auto &s = states[size_t(live[l])];
            const auto &prefix = prefixes[size_t(live[l])];
            const int row0 = firstRow[l];
            const auto &best = bests[l];
            const int found = int(best.size());

            std::vector<Beam> next;
            auto extend = [&](float score, int flat) {
                // With a vocabulary of 1000, index 2007 is token 7 of the sentence's row 2.
                const int r = flat / vocab, token = flat % vocab;
                // Copied, not moved, because several candidates may grow from the same parent.
                Beam b = s.beams[size_t(r)];
                b.ids.push_back(token);
                if (o.keepAttention)
                    b.attention.push_back(attention[size_t(row0 + r)]);
                b.logProb = score;
                next.push_back(std::move(b));
                keepRows.push_back(row0 + r);
            };
            for (int i = 0; i < std::min(k, found); ++i) {
                const auto [score, flat] = best[size_t(i)];
                const int r = flat / vocab, token = flat % vocab;
                // On the last step candidates are finished whatever their token, so that a
                // sentence without an end token still gives results.
                if (token == o.eosId || last)
                    s.finished.push_back(finish(s.beams[size_t(r)], token, score,
                                                o.keepAttention ? &attention[size_t(row0 + r)] : nullptr,
                                                prefix.size(), o.eosId, o.lengthPenalty));
                else
                    extend(score, flat);
            }
            // Fills the places that end tokens took among the first k. With k = 4 and one end
            // token there, three beams were extended and one more is sought from the fifth
            // candidate on. End tokens found here are passed over, not finished.
            for (int i = k; i < found && int(next.size()) < k && !last; ++i) {
                const auto [score, flat] = best[size_t(i)];
                if (flat % vocab != o.eosId)
                    extend(score, flat);
            }
            if (int(s.finished.size()) >= k || next.empty() || last) {
                s.done = true;
                // Takes back the rows that extend() added for this sentence, one per entry of
                // next; rows of earlier sentences stay.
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
        // Stable, so equal scores keep the order in which they finished. A list can be empty, or
        // exceed k: k - 1 from earlier steps plus up to k from the final one.
        std::stable_sort(s.finished.begin(), s.finished.end(),
                         [](const Hypothesis &a, const Hypothesis &b) { return a.score > b.score; });
        results.push_back(std::move(s.finished));
    }
    return results;
}

} // namespace translate

/*
 * Turns token strings into ids, has the beam search decode all sentences together, and maps the
 * best hypothesis of each back to strings. Vocabulary lookups happen before and after the search,
 * so the search itself works on ids. The attention it keeps lets an unknown target token be
 * swapped for a source token. Results come back in the order of the sources.
 */
#include "translate/internal/translator.h"

#include "translate/internal/beam_search.h"
#include "translate/internal/transformer.h"
#include "translate/translate_error.h"

#include <algorithm>

namespace translate {

Translator::Translator(std::shared_ptr<const TransformerModel> model, ThreadPool &pool)
    : m_model(std::move(model)), m_pool(pool)
{
}

std::vector<TokenResult> Translator::translate(const std::vector<std::vector<std::string>> &sources,
                                               const DecodeOptions &options) const
{
    const auto &m = *m_model;
    std::vector<std::vector<int>> ids;
    for (const auto &tokens : sources) {
        std::vector<int> s;
        if (m.addSourceBos)
            s.push_back(m.sourceVocabulary.id(m.bosToken));
        for (const auto &t : tokens)
            s.push_back(m.sourceVocabulary.id(t));
        if (m.addSourceEos)
            s.push_back(m.sourceVocabulary.id(m.eosToken));
        // Reached only when a source has no tokens and the model adds neither BOS nor EOS; one
        // such source fails the whole call.
        if (s.empty())
            throw TranslateError(QStringLiteral("nothing to translate"));
        ids.push_back(std::move(s));
    }
    std::vector<int> prefix;
    for (const auto &t : options.targetPrefix)
        prefix.push_back(m.targetVocabulary.id(t));

    SearchOptions search;
    search.beamSize = options.beamSize;
    search.lengthPenalty = options.lengthPenalty;
    // Output cannot be longer than the decoder's position table: 256 asked with 200 rows gives a
    // limit of 200.
    search.maxLength = std::min(options.maxLength, m.decoder.positionRows);
    search.minLength = options.minLength;
    search.startId = m.targetVocabulary.id(m.decoderStartToken);
    search.eosId = m.targetVocabulary.id(m.eosToken);
    search.keepAttention = options.replaceUnknowns;

    TransformerDecoding decoding(m, m_pool, ids);
    const auto hypotheses = beamSearch(decoding, std::vector<std::vector<int>>(ids.size(), prefix), search, &m_pool);

    std::vector<TokenResult> results;
    const int unk = m.targetVocabulary.unkId();
    const int skipFront = m.addSourceBos ? 1 : 0;
    for (size_t s = 0; s < hypotheses.size(); ++s) {
        TokenResult r;
        // A sentence without hypotheses still gets an entry, empty with score 0, so that results
        // stay aligned with sources.
        if (hypotheses[s].empty()) {
            results.push_back(r);
            continue;
        }
        const auto &best = hypotheses[s].front();
        r.score = best.score;
        const int sourceTokens = int(sources[s].size());
        for (size_t i = 0; i < best.ids.size(); ++i) {
            if (best.ids[i] == unk && options.replaceUnknowns && sourceTokens > 0 && i < best.attention.size()) {
                // Skip the BOS/EOS positions: the replacement is a source token.
                const auto &a = best.attention[i];
                // A leading BOS shifts the attention row by one. With BOS and three tokens,
                // positions 1 to 3 are searched; a peak at 2 gives pos 1, the second source token.
                const auto first = a.begin() + skipFront;
                const int pos = int(std::max_element(first, first + sourceTokens) - first);
                r.tokens.push_back(sources[s][size_t(pos)]);
            } else {
                r.tokens.push_back(m.targetVocabulary.token(best.ids[i]));
            }
        }
        results.push_back(std::move(r));
    }
    return results;
}

} // namespace translate

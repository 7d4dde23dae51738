/*
 * Runs an encoder-decoder transformer for several sentences at once. The constructor encodes the
 * sources, packed one after another without padding, and keeps the keys and values that each
 * decoder layer's cross attention reads. step takes one token per output row, extends the rows'
 * self-attention caches and returns log-probabilities over the vocabulary. Between steps, select
 * makes rows continue, repeat or drop out. The scratch buffers are members reused by each step, so
 * calls on one object must not overlap.
 */
#include "translate/internal/transformer.h"

#include "translate/internal/ops.h"
#include "translate/internal/thread_pool.h"
#include "translate/translate_error.h"

#include <algorithm>

namespace translate {

namespace {

// Attention tasks (one row, one head) per chunk: small, since the keys and values are read from memory
// at every step and more threads wait on more of them at once.
int attentionGrain(int keys, int headWidth)
{
    // 8 keys of width 64 give 4 tasks per chunk, while 32 keys or more give 1.
    return std::max(1, 2048 / std::max(keys * headWidth, 1));
}

// Rows per chunk of row-wise work (normalisation, residual sums): about 16k values.
int rowGrain(int d)
{
    // 32 rows when d is 512.
    return std::max(1, 16384 / std::max(d, 1));
}

} // namespace

TransformerDecoding::StepCache &TransformerDecoding::StepCache::operator=(const StepCache &other)
{
    // Self-assignment must be skipped, since reserveCopy frees the old buffer before the values
    // are copied.
    if (this != &other)
        std::copy_n(other.data(), other.size(), reserveCopy(other));
    return *this;
}

// Allocates without copying: the size already counts values that the caller still has to fill in.
// The capacity is taken over too, so that a copied row grows no sooner than its source.
float *TransformerDecoding::StepCache::reserveCopy(const StepCache &other)
{
    m_data.reset(new float[other.m_capacity]);
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    return m_data.get();
}

// Returns room for `count` values that are not yet set. Pointers obtained earlier become invalid
// when the buffer grows.
float *TransformerDecoding::StepCache::append(size_t count)
{
    if (m_size + count > m_capacity) {
        // Many steps at a time: the caches of all rows grow at every step.
        const size_t capacity = std::max(2 * m_capacity, m_size + 32 * count);
        std::unique_ptr<float[]> grown(new float[capacity]);
        std::copy_n(m_data.get(), m_size, grown.get());
        m_data = std::move(grown);
        m_capacity = capacity;
    }
    m_size += count;
    return m_data.get() + m_size - count;
}

// Writes the scaled token vector plus the position vector for each id. With zeroTokens the ids are
// ignored and only the position part is added.
void TransformerDecoding::embed(const TransformerStack &stack, const std::vector<int> &ids,
                                const std::vector<int> &positions, bool zeroTokens, float *x) const
{
    const int d = m_model.dModel;
    for (size_t i = 0; i < ids.size(); ++i) {
        float *xi = x + i * size_t(d);
        if (zeroTokens) {
            std::fill_n(xi, d, 0.f);
        } else {
            stack.embeddings->row(ids[i], xi);
            for (int j = 0; j < d; ++j)
                xi[j] *= stack.embeddingScale;
        }
        const int p = positions[i];
        // The position table has positionRows rows, so the first position beyond them stops the
        // run instead of reading past its end.
        if (p >= stack.positionRows)
            throw TranslateError(QStringLiteral("input longer than the model's %1 positions").arg(stack.positionRows));
        ops::add(xi, stack.positions.data() + size_t(p) * d, size_t(d));
    }
    if (stack.embeddingNorm.present())
        ops::layerNorm(stack.embeddingNorm, x, int(ids.size()), d, m_model.layerNormEpsilon, x);
}

// Row by row on the pool once there are many rows: at a few hundred rows a serial pass keeps the
// other threads waiting.
void TransformerDecoding::normalize(const LayerNorm &norm, const float *x, int m, float *y)
{
    const int d = m_model.dModel;
    m_pool.parallelFor(m, rowGrain(d), [&](int r0, int r1) {
        ops::layerNorm(norm, x + size_t(r0) * d, r1 - r0, d, m_model.layerNormEpsilon, y + size_t(r0) * d);
    });
}

// Adds a sub-layer's output to x. Post-norm models normalise the sum here; pre-norm ones
// normalised the sub-layer's input instead, so the sum stays as it is.
void TransformerDecoding::residual(const LayerNorm &norm, bool preNorm, float *x, const float *out, int m)
{
    const int d = m_model.dModel;
    m_pool.parallelFor(m, rowGrain(d), [&](int r0, int r1) {
        float *xr = x + size_t(r0) * d;
        ops::add(xr, out + size_t(r0) * d, size_t(r1 - r0) * d);
        if (!preNorm)
            ops::layerNorm(norm, xr, r1 - r0, d, m_model.layerNormEpsilon, xr);
    });
}

void TransformerDecoding::feedForward(const TransformerLayer &layer, const TransformerStack &stack, float *x, int m)
{
    const int d = m_model.dModel;
    m_ffnIn.resize(size_t(m) * d);
    m_hidden.resize(size_t(m) * layer.ffnIn.out());
    m_ffnOut.resize(size_t(m) * d);
    // In a pre-norm model the layer reads a normalised copy, because x itself must stay unchanged
    // for the residual sum.
    const float *src = x;
    if (stack.preNorm) {
        normalize(layer.ffnNorm, x, m, m_ffnIn.data());
        src = m_ffnIn.data();
    }
    ops::linearActivate(layer.ffnIn, stack.activation, src, m, m_hidden.data(), m_pool);
    ops::linear(layer.ffnOut, m_hidden.data(), m, m_ffnOut.data(), m_pool);
    residual(layer.ffnNorm, stack.preNorm, x, m_ffnOut.data(), m);
}

TransformerDecoding::TransformerDecoding(const TransformerModel &model, ThreadPool &pool,
                                         const std::vector<std::vector<int>> &sources)
    : m_model(model), m_pool(pool)
{
    const int d = model.dModel;
    const auto &enc = model.encoder;
    std::vector<int> ids, positions, rowSentence;
    for (size_t s = 0; s < sources.size(); ++s) {
        // Lengths 3 and 2 give offsets 0 and 3 and the row sentences 0, 0, 0, 1, 1.
        m_sourceOffset.push_back(int(ids.size()));
        m_sourceLength.push_back(int(sources[s].size()));
        for (size_t i = 0; i < sources[s].size(); ++i) {
            ids.push_back(sources[s][i]);
            positions.push_back(int(i));
            rowSentence.push_back(int(s));
        }
    }
    const int t = int(ids.size());
    // A row of qkv holds query, key and value one after another, each d wide and divided into
    // heads of dh values.
    std::vector<float> x(size_t(t) * d), in(size_t(t) * d), qkv(size_t(t) * 3 * d), ctx(size_t(t) * d),
        out(size_t(t) * d);
    embed(enc, ids, positions, false, x.data());
    const int heads = enc.heads, dh = d / heads;
    for (const auto &layer : enc.layers) {
        const float *src = x.data();
        if (enc.preNorm) {
            normalize(layer.selfNorm, x.data(), t, in.data());
            src = in.data();
        }
        ops::linear(layer.selfQkv, src, t, qkv.data(), pool);
        // A task is one row and one head. The grain uses the average sentence length, as the
        // number of keys differs between sentences.
        pool.parallelFor(t * heads, attentionGrain(t / int(sources.size()), dh), [&](int begin, int end) {
            std::vector<float> probs;
            for (int task = begin; task < end; ++task) {
                // With 8 heads, task 19 is head 3 of row 2.
                const int r = task / heads, h = task % heads, s = rowSentence[size_t(r)];
                // Starts at the first row of the token's own sentence and is used with that
                // sentence's length, so sentences packed side by side never attend to each other
                // and no mask is needed.
                const float *base = qkv.data() + size_t(m_sourceOffset[size_t(s)]) * 3 * d;
                probs.resize(size_t(m_sourceLength[size_t(s)]));
                // Each task writes its own dh values of ctx, so the threads need no locking.
                ops::attendOne(qkv.data() + size_t(r) * 3 * d + h * dh, base + d + h * dh, base + 2 * d + h * dh,
                               m_sourceLength[size_t(s)], 3 * d, dh, probs.data(), ctx.data() + size_t(r) * d + h * dh);
            }
        });
        ops::linear(layer.selfOut, ctx.data(), t, out.data(), pool);
        residual(layer.selfNorm, enc.preNorm, x.data(), out.data(), t);
        feedForward(layer, enc, x.data(), t);
    }
    if (enc.finalNorm.present())
        ops::layerNorm(enc.finalNorm, x.data(), t, d, model.layerNormEpsilon, x.data());

    // The encoder output no longer changes, so each decoder layer's keys and values are computed
    // once here and used by every step. A row holds d key values, then d value values.
    for (const auto &layer : model.decoder.layers) {
        std::vector<float> kv(size_t(t) * 2 * d);
        ops::linear(layer.crossKv, x.data(), t, kv.data(), pool);
        m_memoryKv.push_back(std::move(kv));
    }
    // Decoding starts with one row per sentence; select may later give a sentence more rows or
    // none.
    for (size_t s = 0; s < sources.size(); ++s)
        m_rowSentence.push_back(int(s));
    // One empty cache per decoder layer and row, for keys and values alike.
    m_selfK.assign(model.decoder.layers.size(), std::vector<StepCache>(sources.size()));
    m_selfV = m_selfK;
}

// Row i of ids and disabled must be the row i left by the last select, and all rows stand at the
// same position. If the scores are rejected at the end, the caches already contain this token, so
// the step cannot simply be repeated.
void TransformerDecoding::step(const std::vector<int> &ids, const std::vector<int> &disabled, int position,
                               std::vector<float> &logProbs, std::vector<std::vector<float>> *attention)
{
    const auto &dec = m_model.decoder;
    const int d = m_model.dModel, n = int(ids.size()), heads = dec.heads, dh = d / heads;
    Q_ASSERT(n == int(m_rowSentence.size()));
    m_x.resize(size_t(n) * d);
    m_in.resize(size_t(n) * d);
    m_qkv.resize(size_t(n) * 3 * d);
    m_ctx.resize(size_t(n) * d);
    m_out.resize(size_t(n) * d);
    // Taken after the resizes, which may move the buffers.
    float *x = m_x.data(), *qkv = m_qkv.data(), *ctx = m_ctx.data();
    embed(dec, ids, std::vector<int>(size_t(n), position), position == 0 && m_model.startFromZeroEmbedding, x);
    if (attention)
        attention->assign(size_t(n), {});

    for (size_t li = 0; li < dec.layers.size(); ++li) {
        const auto &layer = dec.layers[li];
        const float *src = x;
        if (dec.preNorm) {
            normalize(layer.selfNorm, x, n, m_in.data());
            src = m_in.data();
        }
        auto &cacheK = m_selfK[li];
        auto &cacheV = m_selfV[li];
        std::vector<float *> newK(static_cast<size_t>(n)), newV(static_cast<size_t>(n));
        // Room for the new keys and values is made before the parallel part, so that no cache
        // buffer moves while several heads read and write it.
        for (int r = 0; r < n; ++r) {
            newK[size_t(r)] = cacheK[size_t(r)].append(size_t(d));
            newV[size_t(r)] = cacheV[size_t(r)].append(size_t(d));
        }
        // All rows have the same number of cached steps, so the first one tells. The current token
        // is included and therefore attends to itself.
        const int steps = int(cacheK.front().size() / size_t(d));
        // One task per head: its query, key and value rows of the fused product, then its attention,
        // with no wait for the other heads in between.
        m_pool.parallelFor(heads, 1, [&](int h0, int h1) {
            std::vector<float> probs(static_cast<size_t>(steps));
            for (int h = h0; h < h1; ++h) {
                for (int part = 0; part < 3; ++part)
                    ops::linearRows(layer.selfQkv, src, n, qkv, part * d + h * dh, part * d + (h + 1) * dh);
                for (int r = 0; r < n; ++r) {
                    const float *row = qkv + size_t(r) * 3 * d;
                    // The new key and value must be in the cache before attendOne, which reads all
                    // `steps` rows. Successive steps lie d apart there, with the heads side by
                    // side.
                    std::copy_n(row + d + h * dh, dh, newK[size_t(r)] + h * dh);
                    std::copy_n(row + 2 * d + h * dh, dh, newV[size_t(r)] + h * dh);
                    ops::attendOne(row + h * dh, cacheK[size_t(r)].data() + h * dh, cacheV[size_t(r)].data() + h * dh,
                                   steps, d, dh, probs.data(), ctx + size_t(r) * d + h * dh);
                }
            }
        });
        ops::linear(layer.selfOut, ctx, n, m_out.data(), m_pool);
        residual(layer.selfNorm, dec.preNorm, x, m_out.data(), n);

        src = x;
        if (dec.preNorm) {
            normalize(layer.crossNorm, x, n, m_in.data());
            src = m_in.data();
        }
        // Weights are kept only when the caller asks for them, and only from the one layer named
        // by the model.
        const bool align = attention && int(li) == m_model.alignmentLayer;
        const int alignHeads = m_model.alignmentHeads;
        // Sized before the loop, so that each head and row assigns its own element without
        // locking.
        std::vector<std::vector<float>> headProbs(align ? size_t(n) * alignHeads : 0);
        const auto &kv = m_memoryKv[li];
        m_pool.parallelFor(heads, 1, [&](int h0, int h1) {
            std::vector<float> probs;
            for (int h = h0; h < h1; ++h) {
                // The buffer is used again with rows of d values instead of 3 * d, as the
                // self-attention products are no longer needed.
                ops::linearRows(layer.crossQ, src, n, qkv, h * dh, (h + 1) * dh);
                for (int r = 0; r < n; ++r) {
                    const int s = m_rowSentence[size_t(r)], len = m_sourceLength[size_t(s)];
                    // Rows that continue the same sentence share its encoder keys and values; the
                    // cross attention only reads them.
                    const float *base = kv.data() + size_t(m_sourceOffset[size_t(s)]) * 2 * d;
                    probs.resize(size_t(len));
                    ops::attendOne(qkv + size_t(r) * d + h * dh, base + h * dh, base + d + h * dh, len, 2 * d, dh,
                                   probs.data(), ctx + size_t(r) * d + h * dh);
                    if (align && h < alignHeads)
                        headProbs[size_t(r) * alignHeads + h] = probs;
                }
            }
        });
        if (align)
            for (int r = 0; r < n; ++r) {
                // The mean over the first alignHeads heads. Each head's weights are a softmax over
                // the source tokens, so the mean also sums to about 1.
                auto &a = (*attention)[size_t(r)];
                a = headProbs[size_t(r) * alignHeads];
                for (int h = 1; h < alignHeads; ++h)
                    ops::add(a.data(), headProbs[size_t(r) * alignHeads + h].data(), a.size());
                for (auto &v : a)
                    v /= float(alignHeads);
            }
        ops::linear(layer.crossOut, ctx, n, m_out.data(), m_pool);
        residual(layer.crossNorm, dec.preNorm, x, m_out.data(), n);
        feedForward(layer, dec, x, n);
    }
    if (dec.finalNorm.present())
        ops::layerNorm(dec.finalNorm, x, n, d, m_model.layerNormEpsilon, x);
    // One row of vocabularySize() values for each output row.
    logProbs.resize(size_t(n) * vocabularySize());
    if (!ops::linearLogSoftmax(m_model.projection, x, n, disabled.data(), logProbs.data(), m_pool))
        throw TranslateError(QStringLiteral("the model gives NaN or infinite scores for this text"));
}

// New row i continues old row rows[i]. An old row may occur several times, and one that does not
// occur is dropped. For {0, 0, 2}, row 0 is copied for the first place and moved to the second,
// row 1 is freed and row 2 is moved.
void TransformerDecoding::select(const std::vector<int> &rows)
{
    std::vector<int> sentences, lastUse(m_rowSentence.size(), -1);
    for (size_t i = 0; i < rows.size(); ++i) {
        sentences.push_back(m_rowSentence[size_t(rows[i])]);
        lastUse[size_t(rows[i])] = int(i);
    }
    m_rowSentence = std::move(sentences);
    // A row's cache is copied for all but its last use, which takes it over. The copies grow with every
    // step: the pool fills them, but they are allocated here, since memory allocated by the workers
    // stays with the workers' own heaps.
    struct Copy
    {
        const float *from;
        float *to;
        size_t count;
    };
    std::vector<Copy> copies;
    for (auto *cache : {&m_selfK, &m_selfV})
        for (auto &perRow : *cache) {
            std::vector<StepCache> kept(rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                auto &from = perRow[size_t(rows[i])];
                // The last use comes after the others in this loop, so the copies have noted the
                // source pointer before the row gives up its buffer.
                if (lastUse[size_t(rows[i])] == int(i))
                    kept[i] = std::move(from); // the buffer, and the copies' source, stay where they are
                else
                    copies.push_back({from.data(), kept[i].reserveCopy(from), from.size()});
            }
            // Frees the dropped rows, while the buffers that the noted copies read from and write
            // to live on in the new rows.
            perRow = std::move(kept);
        }
    // Several copies may read one source at the same time, but each writes a buffer of its own.
    // They must be finished before the next step appends to the caches.
    m_pool.parallelFor(int(copies.size()), 1, [&](int c0, int c1) {
        for (int c = c0; c < c1; ++c)
            std::copy_n(copies[size_t(c)].from, copies[size_t(c)].count, copies[size_t(c)].to);
    });
}

} // namespace translate

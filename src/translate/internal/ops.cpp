/*
 * Computes the numeric steps of a network on row-major float batches of m rows. The linear
 * operations all go through one routine that fills a range of output columns; the thread pool
 * hands out such ranges along weight panel borders, so tasks write separate parts of the output
 * without locks. Matrix products, exponential sums and attention are delegated to the active
 * kernel set, while normalization, activation and addition loop on the calling thread. Buffers
 * belong to the caller and must already have their full size.
 */
#include "translate/internal/ops.h"

#include "translate/internal/kernels.h"
#include "translate/internal/thread_pool.h"

#include <algorithm>
#include <cmath>

namespace translate::ops {

// Fills output columns n0 up to but not including n1 for all m inputs. y is the start of the whole
// output, not of the range, and its row stride is w.rows. An empty bias is passed on as null.
void linearRows(const Linear &l, const float *x, int m, float *y, int n0, int n1)
{
    const Matrix &w = *l.weight;
    const auto &k = kernels::active();
    const float *bias = l.bias.empty() ? nullptr : l.bias.data();
    if (w.quantized())
        k.gemmInt8(x, m, w.cols, w.quantizedData(), w.rowScale.data(), bias, y, w.rows, n0, n1);
    else
        k.gemmF32(x, m, w.cols, w.f.data(), bias, y, w.rows, n0, n1);
}

namespace {

// About 32k multiply-adds per chunk at least: smaller ones cost more to hand out than to run.
int linearGrain(const Linear &l, int m)
{
    // For m = 1 and 512 columns this gives 64 rows. The inner max prevents a division by zero, the
    // outer one keeps the grain at one row or more.
    return std::max(1, 32768 / std::max(m * l.weight->cols, 1));
}

// Sum of f(a[t]) in eight partial sums: the compiler may not reorder a float sum, but it vectorises these.
template<typename F> float partialSums(const float *a, int n, F f)
{
    float part[8] = {};
    int t = 0;
    // With n = 20, two rounds cover 16 values and the last 4 are added one by one below.
    for (; t + 8 <= n; t += 8)
        for (int l = 0; l < 8; ++l)
            part[l] += f(a[t + l]);
    float s = ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
    for (; t < n; ++t)
        s += f(a[t]);
    return s;
}

// Output rows in chunks of whole weight panels, each computed by one thread.
template<typename F> void panelChunks(const Linear &l, int m, ThreadPool &pool, F f)
{
    constexpr int p = kernels::kPanelRows;
    const int n = l.weight->rows;
    // The grain is converted from rows to whole panels, rounded up. Only the last chunk can end
    // inside a panel: with p = 16 and n = 40 there are three panels, and the third ends at 40
    // instead of 48.
    const int grain = (linearGrain(l, m) + p - 1) / p;
    pool.parallelFor((n + p - 1) / p, grain, [&](int b0, int b1) { f(b0 * p, std::min(n, b1 * p)); });
}

} // namespace

void linear(const Linear &l, const float *x, int m, float *y, ThreadPool &pool)
{
    panelChunks(l, m, pool, [&](int n0, int n1) { linearRows(l, x, m, y, n0, n1); });
}

void linearActivate(const Linear &l, Activation a, const float *x, int m, float *y, ThreadPool &pool)
{
    const int n = l.weight->rows;
    // Activation works on single elements, so each task can finish its own columns while they are
    // still likely to be in cache.
    panelChunks(l, m, pool, [&](int n0, int n1) {
        linearRows(l, x, m, y, n0, n1);
        for (int i = 0; i < m; ++i)
            activate(a, y + size_t(i) * n + n0, size_t(n1 - n0));
    });
}

// Normalizes each row by its own mean and variance, dividing by d and not d - 1. A positive eps
// keeps the factor finite when all values of a row are equal. Both sums are done before the first
// write, so y may be the same buffer as x.
void layerNorm(const LayerNorm &n, const float *x, int m, int d, float eps, float *y)
{
    for (int i = 0; i < m; ++i) {
        const float *xi = x + size_t(i) * d;
        float *yi = y + size_t(i) * d;
        const float mean = partialSums(xi, d, [](float v) { return v; }) / float(d);
        const float var = partialSums(xi, d, [mean](float v) { return (v - mean) * (v - mean); }) / float(d);
        const float inv = 1.f / std::sqrt(var + eps);
        for (int j = 0; j < d; ++j)
            yi[j] = (xi[j] - mean) * inv * n.gamma[size_t(j)] + n.beta[size_t(j)];
    }
}

namespace {

template<typename F> void apply(float *x, size_t n, F f)
{
    for (size_t i = 0; i < n; ++i)
        x[i] = f(x[i]);
}

} // namespace

void activate(Activation a, float *x, size_t n)
{
    constexpr float sqrt2OverPi = 0.7978845608028654f;
    switch (a) {
    case Activation::ReLU: apply(x, n, [](float v) { return std::max(v, 0.f); }); break;
    case Activation::GeluTanh:
        apply(x, n, [](float v) { return 0.5f * v * (1.f + std::tanh(sqrt2OverPi * (v + 0.044715f * v * v * v))); });
        break;
    case Activation::Swish: apply(x, n, [](float v) { return v / (1.f + std::exp(-v)); }); break;
    case Activation::GeluErf: apply(x, n, [](float v) { return 0.5f * v * (1.f + std::erf(v * 0.7071067811865476f)); }); break;
    case Activation::GeluSigmoid: apply(x, n, [](float v) { return v / (1.f + std::exp(-1.702f * v)); }); break;
    case Activation::Tanh: apply(x, n, [](float v) { return std::tanh(v); }); break;
    case Activation::Sigmoid: apply(x, n, [](float v) { return 1.f / (1.f + std::exp(-v)); }); break;
    }
}

void add(float *x, const float *y, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        x[i] += y[i];
}

// Writes log-probabilities in three steps: maximum and exponential sum per block, one shift per
// row from those, then the subtraction. disabled needs m entries; an index outside the columns,
// such as -1, disables nothing. The result is false if a row's shift is not finite, as when all
// its outputs are -inf.
bool linearLogSoftmax(const Linear &l, const float *x, int m, const int *disabled, float *y, ThreadPool &pool)
{
    const Matrix &w = *l.weight;
    const auto &k = kernels::active();
    const int n = w.rows;
    // Blocks of about 256 KB of weights; a few per thread, so that late threads take fewer.
    const int blocks = std::clamp(int((int64_t(n) * w.cols) >> 18), 1, n);
    // Whole weight panels per block.
    constexpr int p = kernels::kPanelRows;
    // Rounding up to panels can leave the last blocks empty. With n = 32000, 512 columns and p =
    // 16 there are 62 blocks of 528 rows, and block 61 would start at 32208; it gets the neutral
    // values -inf and 0.
    const int rowsPerBlock = ((n + blocks - 1) / blocks + p - 1) / p * p;
    std::vector<float> partMax(size_t(m) * blocks), partSum(size_t(m) * blocks);
    auto blockRows = [&](int b) { return std::pair{b * rowsPerBlock, std::min(n, (b + 1) * rowsPerBlock)}; };
    pool.parallelFor(blocks, 1, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const auto [n0, n1] = blockRows(b);
            if (n0 >= n1) {
                for (int i = 0; i < m; ++i) {
                    partMax[size_t(i) * blocks + b] = -INFINITY;
                    partSum[size_t(i) * blocks + b] = 0.f;
                }
                continue;
            }
            linearRows(l, x, m, y, n0, n1);
            for (int i = 0; i < m; ++i) {
                float *row = y + size_t(i) * n;
                if (disabled[i] >= n0 && disabled[i] < n1)
                    row[disabled[i]] = -INFINITY;
                const float mx = *std::max_element(row + n0, row + n1);
                partMax[size_t(i) * blocks + b] = mx;
                // A block of disabled tokens only adds nothing (and -inf - -inf would be NaN).
                partSum[size_t(i) * blocks + b] = mx == -INFINITY ? 0.f : k.expSum(row + n0, n1 - n0, mx);
            }
        }
    });
    std::vector<float> shift(static_cast<size_t>(m));
    bool finite = true;
    for (int i = 0; i < m; ++i) {
        const float *pm = partMax.data() + size_t(i) * blocks, *ps = partSum.data() + size_t(i) * blocks;
        const float mx = *std::max_element(pm, pm + blocks);
        double sum = 0.0;
        // Each block's sum is relative to its own maximum and is rescaled to the row's. Maxima 3
        // and 5 with sums 1.5 and 1.2 give 1.5 * exp(-2) + 1.2 = 1.403, so the shift is 5 +
        // ln(1.403), about 5.339.
        for (int b = 0; b < blocks; ++b)
            sum += double(ps[b]) * std::exp(double(pm[b] - mx));
        shift[size_t(i)] = mx + float(std::log(sum));
        finite = finite && std::isfinite(shift[size_t(i)]);
    }
    // Must wait for the first pass, because a shift depends on all blocks of its row. Neighbouring
    // blocks are handled as one column range, and a disabled -inf stays -inf under a finite shift.
    pool.parallelFor(blocks, 1, [&](int b0, int b1) {
        const int n0 = blockRows(b0).first, n1 = blockRows(b1 - 1).second;
        for (int i = 0; i < m; ++i) {
            float *row = y + size_t(i) * n;
            for (int c = n0; c < n1; ++c)
                row[c] -= shift[size_t(i)];
        }
    });
    return finite;
}

void attendOne(const float *q, const float *k, const float *v, int len, int stride, int dh, float *probs, float *out)
{
    // Takes no pool, so dividing attention work among threads is up to the caller.
    kernels::active().attend(q, k, v, len, stride, dh, probs, out);
}

} // namespace translate::ops

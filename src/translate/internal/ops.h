#pragma once

#include "translate/internal/transformer_model.h"

#include <vector>

namespace translate {

class ThreadPool;

namespace ops {

// y [m, out] = x [m, in] W^T + b, split over the pool by output rows.
void linear(const Linear &l, const float *x, int m, float *y, ThreadPool &pool);
// Output rows [n0, n1) of the same product on the calling thread; y keeps its full row stride `out`.
void linearRows(const Linear &l, const float *x, int m, float *y, int n0, int n1);
// activate(x W^T + b), each block activated by the thread that computed it.
void linearActivate(const Linear &l, Activation a, const float *x, int m, float *y, ThreadPool &pool);
void layerNorm(const LayerNorm &n, const float *x, int m, int d, float eps, float *y);
void activate(Activation a, float *x, size_t n);
void add(float *x, const float *y, size_t n);
// y [m, out] = log_softmax(x W^T + b) per row, the logit of token disabled[i] of row i (unless -1) taken
// as minus infinity: each block of output rows also sums its exponentials while its logits are in cache.
// False when a row's normaliser is not finite: a NaN or infinite logit, or no token left.
[[nodiscard]] bool linearLogSoftmax(const Linear &l, const float *x, int m, const int *disabled, float *y,
                                    ThreadPool &pool);

// One head of attention for one query: out[dh] = softmax(q . K^T / sqrt(dh)) V over `len` keys,
// each key/value row `stride` floats apart. The weights are left in `probs`.
void attendOne(const float *q, const float *k, const float *v, int len, int stride, int dh, float *probs, float *out);

} // namespace ops
} // namespace translate

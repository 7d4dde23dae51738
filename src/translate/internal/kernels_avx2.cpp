// Compiled with -mavx2 -mfma; only reached after the CPU check in kernels.cpp.
#include "translate/internal/kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace translate::kernels {

namespace {

constexpr int kPrefetchBytes = 4096;

inline float hsum(__m256 v)
{
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

inline __m256 load8(const int8_t *q)
{
    return _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(q))));
}

inline __m256 load8(const float *w)
{
    return _mm256_loadu_ps(w);
}

// R weight rows times C x rows: R*C independent accumulators hide the FMA latency, each weight
// vector is widened once for C rows of x, each x vector loaded once for R weight rows.
template<typename W, int R, int C>
inline void block(const W *w, const float *x, int k, float out[R][C])
{
    const int k8 = k & ~7;
    __m256 acc[R][C];
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            acc[r][c] = _mm256_setzero_ps();
    for (int t = 0; t < k8; t += 8) {
        __m256 wv[R];
        // The hardware prefetcher alone leaves the weight stream waiting on memory.
        if (((t * sizeof(W)) & 63) == 0)
            for (int r = 0; r < R; ++r)
                _mm_prefetch(reinterpret_cast<const char *>(w + int64_t(r) * k + t) + kPrefetchBytes, _MM_HINT_NTA);
        for (int r = 0; r < R; ++r)
            wv[r] = load8(w + int64_t(r) * k + t);
        for (int c = 0; c < C; ++c) {
            const __m256 xv = _mm256_loadu_ps(x + int64_t(c) * k + t);
            for (int r = 0; r < R; ++r)
                acc[r][c] = _mm256_fmadd_ps(wv[r], xv, acc[r][c]);
        }
    }
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
            float s = hsum(acc[r][c]);
            for (int t = k8; t < k; ++t)
                s += float(w[int64_t(r) * k + t]) * x[int64_t(c) * k + t];
            out[r][c] = s;
        }
}

template<typename W, int R, int C>
inline void store(const W *w, const float *x, int k, const float *rowScale, const float *bias, float *y, int n,
                  int i, int j)
{
    float out[R][C];
    block<W, R, C>(w + int64_t(j) * k, x + int64_t(i) * k, k, out);
    for (int r = 0; r < R; ++r) {
        const float s = rowScale ? rowScale[j + r] : 1.f, b = bias ? bias[j + r] : 0.f;
        for (int c = 0; c < C; ++c)
            y[int64_t(i + c) * n + j + r] = out[r][c] * s + b;
    }
}

template<typename W>
void gemm(const float *x, int m, int k, const W *w, const float *rowScale, const float *bias, float *y, int n,
          int n0, int n1)
{
    int j = n0;
    // Few x rows: four weight rows at a time keep enough sums in flight.
    if (m < 4)
        for (; j + 4 <= n1; j += 4)
            for (int i = 0; i < m; ++i)
                store<W, 4, 1>(w, x, k, rowScale, bias, y, n, i, j);
    for (; j + 2 <= n1; j += 2) {
        int i = 0;
        for (; i + 4 <= m; i += 4)
            store<W, 2, 4>(w, x, k, rowScale, bias, y, n, i, j);
        for (; i < m; ++i)
            store<W, 2, 1>(w, x, k, rowScale, bias, y, n, i, j);
    }
    for (; j < n1; ++j) {
        int i = 0;
        for (; i + 4 <= m; i += 4)
            store<W, 1, 4>(w, x, k, rowScale, bias, y, n, i, j);
        for (; i < m; ++i)
            store<W, 1, 1>(w, x, k, rowScale, bias, y, n, i, j);
    }
}

// exp on eight lanes: x = n ln2 + r with |r| <= ln2/2, a degree-6 polynomial for exp(r), 2^n from the
// exponent bits. About one ulp from the library's expf.
inline __m256 exp8(__m256 x)
{
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(kExpSumFloor)), _mm256_set1_ps(88.f));
    const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
    __m256 p = _mm256_set1_ps(1.9875691500e-4f);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.3981999507e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1f));
    p = _mm256_fmadd_ps(p, _mm256_mul_ps(r, r), _mm256_add_ps(r, _mm256_set1_ps(1.f)));
    const __m256i e = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(e));
}

float expSumAvx2(const float *x, int n, float shift)
{
    const __m256 s = _mm256_set1_ps(shift), floor = _mm256_set1_ps(kExpSumFloor);
    __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256 v0 = _mm256_sub_ps(_mm256_loadu_ps(x + i), s), v1 = _mm256_sub_ps(_mm256_loadu_ps(x + i + 8), s);
        acc0 = _mm256_add_ps(acc0, _mm256_and_ps(exp8(v0), _mm256_cmp_ps(v0, floor, _CMP_GT_OQ)));
        acc1 = _mm256_add_ps(acc1, _mm256_and_ps(exp8(v1), _mm256_cmp_ps(v1, floor, _CMP_GT_OQ)));
    }
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_sub_ps(_mm256_loadu_ps(x + i), s);
        acc0 = _mm256_add_ps(acc0, _mm256_and_ps(exp8(v), _mm256_cmp_ps(v, floor, _CMP_GT_OQ)));
    }
    float sum = hsum(_mm256_add_ps(acc0, acc1));
    if (i < n) {
        alignas(32) float tail[8];
        for (int t = 0; t < 8; ++t)
            tail[t] = i + t < n ? x[i + t] - shift : kExpSumFloor;
        const __m256 v = _mm256_load_ps(tail);
        sum += hsum(_mm256_and_ps(exp8(v), _mm256_cmp_ps(v, floor, _CMP_GT_OQ)));
    }
    return sum;
}

// One column of a panel, 16 output rows, as two float vectors: widened from int8 or read from the
// panel already widened.
inline void column(const int8_t *q, __m256 &lo, __m256 &hi)
{
    lo = load8(q);
    hi = load8(q + 8);
}

inline void column(const float *p, __m256 &lo, __m256 &hi)
{
    lo = _mm256_load_ps(p);
    hi = _mm256_load_ps(p + 8);
}

// The sums of NP panels (16 rows each, `stride` values apart) for R rows of x over `len` columns, each
// a chain of FMAs in column order that starts from and returns to out (the sums of earlier columns).
// Rows of x are broadcast one value at a time: 2 * NP * R sums stay in registers.
template<typename P, int R, int NP>
inline void panelSums(const P *panel, int64_t stride, const float *x, int k, int len, float out[R][NP * 16])
{
    __m256 acc[R][2 * NP];
    for (int r = 0; r < R; ++r)
        for (int v = 0; v < 2 * NP; ++v)
            acc[r][v] = _mm256_loadu_ps(out[r] + 8 * v);
    for (int t = 0; t < len; ++t) {
        __m256 wv[2 * NP];
        for (int p = 0; p < NP; ++p) {
            const P *col = panel + p * stride + int64_t(t) * kPanelRows;
            // int8 weights are streamed from memory: the hardware prefetcher alone leaves them waiting.
            if constexpr (sizeof(P) == 1)
                if ((t & 3) == 0)
                    _mm_prefetch(reinterpret_cast<const char *>(col) + kPrefetchBytes, _MM_HINT_NTA);
            column(col, wv[2 * p], wv[2 * p + 1]);
        }
        for (int r = 0; r < R; ++r) {
            const __m256 xv = _mm256_broadcast_ss(x + int64_t(r) * k + t);
            for (int v = 0; v < 2 * NP; ++v)
                acc[r][v] = _mm256_fmadd_ps(xv, wv[v], acc[r][v]);
        }
    }
    for (int r = 0; r < R; ++r)
        for (int v = 0; v < 2 * NP; ++v)
            _mm256_storeu_ps(out[r] + 8 * v, acc[r][v]);
}

constexpr int kSharedRows = 6;  // x rows per pass over a widened panel: 12 sums, 2 weight vectors, 1 x
constexpr int kDirectRows = 4;  // up to this many x rows, weights are widened as they are used
constexpr int kPanelColumns = 512; // columns of a widened panel: 32 KB, kept in L1 while all rows pass

// Output rows [j0, j1) of panels starting at panel p (NP of them) for x rows [i, i + R): out holds
// their sums so far; y receives either the sums (more columns to come) or the finished outputs.
template<int R, int NP>
inline void fromOut(const float out[R][NP * 16], int p, int j0, int j1, bool last, const float *rowScale,
                    const float *bias, float *y, int n, int i)
{
    for (int r = 0; r < R; ++r) {
        float *yr = y + int64_t(i + r) * n;
        for (int j = j0; j < j1; ++j) {
            const float s = out[r][j - p * kPanelRows];
            yr[j] = last ? s * rowScale[j] + (bias ? bias[j] : 0.f) : s;
        }
    }
}

template<int R, int NP>
inline void toOut(float out[R][NP * 16], int p, int j0, int j1, bool first, const float *y, int n, int i)
{
    for (int r = 0; r < R; ++r) {
        std::fill_n(out[r], NP * 16, 0.f);
        if (!first)
            for (int j = j0; j < j1; ++j)
                out[r][j - p * kPanelRows] = y[int64_t(i + r) * n + j];
    }
}

template<typename P, int R, int NP>
inline void panelRows(const P *panel, int64_t stride, const float *x, int k, int t0, int len, const float *rowScale,
                      const float *bias, float *y, int n, int i, int p, int j0, int j1)
{
    float out[R][NP * 16];
    toOut<R, NP>(out, p, j0, j1, t0 == 0, y, n, i);
    panelSums<P, R, NP>(panel, stride, x + int64_t(i) * k + t0, k, len, out);
    fromOut<R, NP>(out, p, j0, j1, t0 + len == k, rowScale, bias, y, n, i);
}

// One panel for 1 to kSharedRows rows of x, the count chosen at run time. A switch, so that each case
// is inlined with its constants: through a table of function pointers the kernel runs at half speed.
template<typename P>
void panelRowsAny(int rows, const P *panel, const float *x, int k, int t0, int len, const float *rowScale,
                  const float *bias, float *y, int n, int i, int p, int j0, int j1)
{
    switch (rows) {
    case 1: panelRows<P, 1, 1>(panel, 0, x, k, t0, len, rowScale, bias, y, n, i, p, j0, j1); break;
    case 2: panelRows<P, 2, 1>(panel, 0, x, k, t0, len, rowScale, bias, y, n, i, p, j0, j1); break;
    case 3: panelRows<P, 3, 1>(panel, 0, x, k, t0, len, rowScale, bias, y, n, i, p, j0, j1); break;
    case 4: panelRows<P, 4, 1>(panel, 0, x, k, t0, len, rowScale, bias, y, n, i, p, j0, j1); break;
    case 5: panelRows<P, 5, 1>(panel, 0, x, k, t0, len, rowScale, bias, y, n, i, p, j0, j1); break;
    default: panelRows<P, kSharedRows, 1>(panel, 0, x, k, t0, len, rowScale, bias, y, n, i, p, j0, j1); break;
    }
}

// Few rows of x (a decoder step of one sentence): the int8 weights are widened where they are used,
// two panels at a time for one or two rows so that enough sums are in flight.
void gemmInt8Direct(const float *x, int m, int k, const int8_t *w, const float *rowScale, const float *bias,
                    float *y, int n, int n0, int n1)
{
    const int64_t stride = int64_t(k) * kPanelRows;
    const int pEnd = (n1 + kPanelRows - 1) / kPanelRows;
    int p = n0 / kPanelRows;
    for (; m <= 2 && p + 2 <= pEnd; p += 2) {
        const int j0 = std::max(n0, p * kPanelRows), j1 = std::min(n1, (p + 2) * kPanelRows);
        if (m == 1)
            panelRows<int8_t, 1, 2>(w + p * stride, stride, x, k, 0, k, rowScale, bias, y, n, 0, p, j0, j1);
        else
            panelRows<int8_t, 2, 2>(w + p * stride, stride, x, k, 0, k, rowScale, bias, y, n, 0, p, j0, j1);
    }
    for (; p < pEnd; ++p)
        panelRowsAny<int8_t>(m, w + p * stride, x, k, 0, k, rowScale, bias, y, n, 0, p, std::max(n0, p * kPanelRows),
                             std::min(n1, (p + 1) * kPanelRows));
}

// Many rows of x (a batch): each panel is widened to float once, a block of columns at a time, and all
// rows of x pass over it, instead of widening the weights again for every few rows.
void gemmInt8Shared(const float *x, int m, int k, const int8_t *w, const float *rowScale, const float *bias,
                    float *y, int n, int n0, int n1)
{
    alignas(32) float widened[kPanelColumns * kPanelRows];
    const int64_t stride = int64_t(k) * kPanelRows;
    for (int p = n0 / kPanelRows; p * kPanelRows < n1; ++p) {
        const int j0 = std::max(n0, p * kPanelRows), j1 = std::min(n1, (p + 1) * kPanelRows);
        for (int t0 = 0; t0 < k; t0 += kPanelColumns) {
            const int len = std::min(kPanelColumns, k - t0);
            const int8_t *q = w + p * stride + int64_t(t0) * kPanelRows;
            const int count = len * kPanelRows;
            for (int v = 0; v < count; v += 8)
                _mm256_store_ps(widened + v, load8(q + v));
            // The next block of weights follows in memory: fetched into L2 while all rows pass over this one.
            for (int v = 0; v < count; v += 64)
                _mm_prefetch(reinterpret_cast<const char *>(q + count + v), _MM_HINT_T1);
            // Groups of nearly equal size: 8 rows as 4 + 4, not 6 + 2.
            const int groups = (m + kSharedRows - 1) / kSharedRows;
            for (int g = 0, i = 0; g < groups; ++g) {
                const int rows = (m - i) / (groups - g);
                panelRowsAny<float>(rows, widened, x, k, t0, len, rowScale, bias, y, n, i, p, j0, j1);
                i += rows;
            }
        }
    }
}

void gemmInt8Avx2(const float *x, int m, int k, const int8_t *w, const float *rowScale, const float *bias,
                  float *y, int n, int n0, int n1)
{
    if (m <= kDirectRows)
        gemmInt8Direct(x, m, k, w, rowScale, bias, y, n, n0, n1);
    else
        gemmInt8Shared(x, m, k, w, rowScale, bias, y, n, n0, n1);
}

void gemmF32Avx2(const float *x, int m, int k, const float *w, const float *bias, float *y, int n, int n0,
                 int n1)
{
    gemm<float>(x, m, k, w, nullptr, bias, y, n, n0, n1);
}

void attendAvx2(const float *q, const float *k, const float *v, int len, int stride, int dh, float *probs, float *out)
{
    const float scale = 1.f / std::sqrt(float(dh));
    const int d8 = dh & ~7;
    for (int j = 0; j < len; ++j) {
        const float *kj = k + int64_t(j) * stride;
        __m256 acc = _mm256_setzero_ps();
        for (int t = 0; t < d8; t += 8)
            acc = _mm256_fmadd_ps(_mm256_loadu_ps(q + t), _mm256_loadu_ps(kj + t), acc);
        float s = hsum(acc);
        for (int t = d8; t < dh; ++t)
            s += q[t] * kj[t];
        probs[j] = s * scale;
    }
    const float mx = *std::max_element(probs, probs + len);
    const __m256 shift = _mm256_set1_ps(mx);
    __m256 sums = _mm256_setzero_ps();
    int j = 0;
    for (; j + 8 <= len; j += 8) {
        const __m256 e = exp8(_mm256_sub_ps(_mm256_loadu_ps(probs + j), shift));
        _mm256_storeu_ps(probs + j, e);
        sums = _mm256_add_ps(sums, e);
    }
    float sum = hsum(sums);
    for (; j < len; ++j) {
        probs[j] = std::exp(probs[j] - mx);
        sum += probs[j];
    }
    const float inv = 1.f / sum;
    for (j = 0; j < len; ++j)
        probs[j] *= inv;
    for (int t = 0; t < d8; t += 8) {
        __m256 acc = _mm256_setzero_ps();
        for (j = 0; j < len; ++j)
            acc = _mm256_fmadd_ps(_mm256_set1_ps(probs[j]), _mm256_loadu_ps(v + int64_t(j) * stride + t), acc);
        _mm256_storeu_ps(out + t, acc);
    }
    for (int t = d8; t < dh; ++t) {
        float acc = 0.f;
        for (j = 0; j < len; ++j)
            acc += probs[j] * v[int64_t(j) * stride + t];
        out[t] = acc;
    }
}

} // namespace

const Table &avx2TableUnchecked()
{
    static const Table table{"avx2", gemmInt8Avx2, gemmF32Avx2, expSumAvx2, attendAvx2};
    return table;
}

} // namespace translate::kernels

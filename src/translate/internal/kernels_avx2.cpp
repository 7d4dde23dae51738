// Compiled with -mavx2 -mfma; only reached after the CPU check in kernels.cpp.
#include "kernels.h"

#include <immintrin.h>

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
                _mm_prefetch(reinterpret_cast<const char *>(w + int64_t(r) * k + t) + kPrefetchBytes, _MM_HINT_T0);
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

void gemmInt8Avx2(const float *x, int m, int k, const int8_t *w, const float *rowScale, const float *bias,
                  float *y, int n, int n0, int n1)
{
    gemm(x, m, k, w, rowScale, bias, y, n, n0, n1);
}

void gemmF32Avx2(const float *x, int m, int k, const float *w, const float *bias, float *y, int n, int n0,
                 int n1)
{
    gemm<float>(x, m, k, w, nullptr, bias, y, n, n0, n1);
}

} // namespace

const Table &avx2TableUnchecked()
{
    static const Table table{"avx2", gemmInt8Avx2, gemmF32Avx2};
    return table;
}

} // namespace translate::kernels

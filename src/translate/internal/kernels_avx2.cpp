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
    static const Table table{"avx2", gemmInt8Avx2, gemmF32Avx2, expSumAvx2};
    return table;
}

} // namespace translate::kernels

// Compiled with -mavx2 -mfma; only reached after the CPU check in kernels.cpp.
#include "kernels.h"

#include <immintrin.h>

#include <vector>

namespace translate::kernels {

namespace {

inline float hsum(__m256 v)
{
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

// Dot products of one float weight row with every row of x, four x rows at a time.
inline void rowTimesX(const float *row, const float *x, int m, int k, float *out)
{
    const int k8 = k & ~7;
    int i = 0;
    for (; i + 4 <= m; i += 4) {
        const float *x0 = x + int64_t(i) * k, *x1 = x0 + k, *x2 = x1 + k, *x3 = x2 + k;
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (int t = 0; t < k8; t += 8) {
            const __m256 wv = _mm256_loadu_ps(row + t);
            a0 = _mm256_fmadd_ps(wv, _mm256_loadu_ps(x0 + t), a0);
            a1 = _mm256_fmadd_ps(wv, _mm256_loadu_ps(x1 + t), a1);
            a2 = _mm256_fmadd_ps(wv, _mm256_loadu_ps(x2 + t), a2);
            a3 = _mm256_fmadd_ps(wv, _mm256_loadu_ps(x3 + t), a3);
        }
        float s0 = hsum(a0), s1 = hsum(a1), s2 = hsum(a2), s3 = hsum(a3);
        for (int t = k8; t < k; ++t) {
            s0 += row[t] * x0[t];
            s1 += row[t] * x1[t];
            s2 += row[t] * x2[t];
            s3 += row[t] * x3[t];
        }
        out[i] = s0;
        out[i + 1] = s1;
        out[i + 2] = s2;
        out[i + 3] = s3;
    }
    for (; i < m; ++i) {
        const float *xi = x + int64_t(i) * k;
        __m256 a = _mm256_setzero_ps();
        for (int t = 0; t < k8; t += 8)
            a = _mm256_fmadd_ps(_mm256_loadu_ps(row + t), _mm256_loadu_ps(xi + t), a);
        float s = hsum(a);
        for (int t = k8; t < k; ++t)
            s += row[t] * xi[t];
        out[i] = s;
    }
}

void gemmInt8Avx2(const float *x, int m, int k, const int8_t *w, const float *rowScale, const float *bias,
                  float *y, int n, int n0, int n1)
{
    thread_local std::vector<float> rowBuf, dots;
    rowBuf.resize(size_t(k));
    dots.resize(size_t(m));
    const int k8 = k & ~7;
    for (int j = n0; j < n1; ++j) {
        const int8_t *q = w + int64_t(j) * k;
        for (int t = 0; t < k8; t += 8) {
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(q + t));
            _mm256_storeu_ps(rowBuf.data() + t, _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(b)));
        }
        for (int t = k8; t < k; ++t)
            rowBuf[t] = float(q[t]);
        rowTimesX(rowBuf.data(), x, m, k, dots.data());
        const float s = rowScale[j], b = bias ? bias[j] : 0.f;
        for (int i = 0; i < m; ++i)
            y[int64_t(i) * n + j] = dots[i] * s + b;
    }
}

void gemmF32Avx2(const float *x, int m, int k, const float *w, const float *bias, float *y, int n, int n0,
                 int n1)
{
    thread_local std::vector<float> dots;
    dots.resize(size_t(m));
    for (int j = n0; j < n1; ++j) {
        rowTimesX(w + int64_t(j) * k, x, m, k, dots.data());
        const float b = bias ? bias[j] : 0.f;
        for (int i = 0; i < m; ++i)
            y[int64_t(i) * n + j] = dots[i] + b;
    }
}

} // namespace

const Table &avx2TableUnchecked()
{
    static const Table table{"avx2", gemmInt8Avx2, gemmF32Avx2};
    return table;
}

} // namespace translate::kernels

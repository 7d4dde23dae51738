/*
 * Provides the portable versions of the matrix, softmax and attention kernels and decides which
 * set the process uses. Callers reach the kernels through a table of function pointers, so the
 * choice between scalar and AVX2 is made in one place. Int8 weights must pass through toPanels()
 * first, because the int8 kernels read that layout; float weights stay row by row.
 */
#include "translate/internal/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace translate::kernels {

// Its kernels may run only after the CPU check in avx2Table(); elsewhere they would hit illegal
// instructions.
const Table &avx2TableUnchecked();

namespace {

void gemmInt8Scalar(const float *x, int m, int k, const int8_t *w, const float *rowScale, const float *bias,
                    float *y, int n, int n0, int n1)
{
    for (int j = n0; j < n1; ++j) {
        // Row 17 with k = 4 starts at (1 * 4 + 0) * 16 + 1 = 65, and its next column lies
        // kPanelRows further on, at 81.
        const int8_t *row = w + panelIndex(j, 0, k);
        for (int i = 0; i < m; ++i) {
            const float *xi = x + int64_t(i) * k;
            float acc = 0.f;
            for (int t = 0; t < k; ++t)
                acc += float(row[int64_t(t) * kPanelRows]) * xi[t];
            // Only columns n0 to n1 - 1 of y are written, so calls with disjoint ranges can fill
            // the same y.
            y[int64_t(i) * n + j] = acc * rowScale[j] + (bias ? bias[j] : 0.f);
        }
    }
}

void gemmF32Scalar(const float *x, int m, int k, const float *w, const float *bias, float *y, int n, int n0,
                   int n1)
{
    for (int j = n0; j < n1; ++j) {
        const float *row = w + int64_t(j) * k;
        for (int i = 0; i < m; ++i) {
            const float *xi = x + int64_t(i) * k;
            float acc = 0.f;
            for (int t = 0; t < k; ++t)
                acc += row[t] * xi[t];
            y[int64_t(i) * n + j] = acc + (bias ? bias[j] : 0.f);
        }
    }
}

float expSumScalar(const float *x, int n, float shift)
{
    float sum = 0.f;
    for (int i = 0; i < n; ++i) {
        const float v = x[i] - shift;
        // The slow underflow path of exp costs more than the whole sum; such terms are lost in it anyway.
        if (v > kExpSumFloor)
            sum += std::exp(v);
    }
    return sum;
}

// Eight partial sums: the compiler may not reorder a float sum, but it vectorises these.
float dot(const float *a, const float *b, int n)
{
    float part[8] = {};
    int t = 0;
    // For n = 19 two rounds take 16 products and the loop after the sum adds the last 3.
    for (; t + 8 <= n; t += 8)
        for (int l = 0; l < 8; ++l)
            part[l] += a[t + l] * b[t + l];
    float s = ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
    for (; t < n; ++t)
        s += a[t] * b[t];
    return s;
}

void attendScalar(const float *q, const float *k, const float *v, int len, int stride, int dh, float *probs, float *out)
{
    const float scale = 1.f / std::sqrt(float(dh));
    for (int j = 0; j < len; ++j)
        probs[j] = dot(q, k + int64_t(j) * stride, dh) * scale;
    // Needs len of at least 1. Subtracting the maximum makes the largest term exp(0) = 1, so
    // finite scores cannot overflow and the sum is never zero.
    const float mx = *std::max_element(probs, probs + len);
    float sum = 0.f;
    for (int j = 0; j < len; ++j) {
        probs[j] = std::exp(probs[j] - mx);
        sum += probs[j];
    }
    const float inv = 1.f / sum;
    for (int j = 0; j < len; ++j)
        probs[j] *= inv;
    std::fill_n(out, dh, 0.f);
    for (int j = 0; j < len; ++j) {
        const float *vj = v + int64_t(j) * stride;
        const float p = probs[j];
        for (int t = 0; t < dh; ++t)
            out[t] += p * vj[t];
    }
}

} // namespace

std::vector<char> toPanels(const int8_t *rowMajor, int n, int k)
{
    // Rounds up to whole panels: 20 rows need (20 + 15) / 16 = 2, so with k = 3 the buffer has 96
    // bytes, the 12 spare rows left at zero.
    const int panels = (n + kPanelRows - 1) / kPanelRows;
    std::vector<char> out(size_t(panels) * kPanelRows * size_t(k), 0);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < k; ++c)
            out[size_t(panelIndex(r, c, k))] = char(rowMajor[int64_t(r) * k + c]);
    return out;
}

const Table &scalarTable()
{
    static const Table table{"scalar", gemmInt8Scalar, gemmF32Scalar, expSumScalar, attendScalar};
    return table;
}

// Null also on processors that are not x86, where the AVX2 table is not referred to at all.
const Table *avx2Table()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported ? &avx2TableUnchecked() : nullptr;
#else
    return nullptr;
#endif
}

const Table &active()
{
    // The static is initialised once, even with several threads calling; changing the variable
    // later has no effect. Values other than exactly "1" do not force the scalar table.
    static const Table &chosen = [] () -> const Table & {
        const char *force = std::getenv("HALVANE_TRANSLATE_SCALAR");
        const bool scalar = force && std::strcmp(force, "1") == 0;
        const Table *fast = avx2Table();
        return !scalar && fast ? *fast : scalarTable();
    }();
    return chosen;
}

} // namespace translate::kernels

#pragma once

#include <cstdint>
#include <vector>

namespace translate::kernels {

// int8 weights [n, k] are kept in panels of kPanelRows rows: panel p holds, column after column, the
// values of rows kPanelRows * p to kPanelRows * p + kPanelRows - 1 (zero past the last row), so that the
// kernels read one column of a panel as one vector.
inline constexpr int kPanelRows = 16;
inline int64_t panelIndex(int row, int col, int k)
{
    return (int64_t(row / kPanelRows) * k + col) * kPanelRows + row % kPanelRows;
}
std::vector<char> toPanels(const int8_t *rowMajor, int n, int k);

// Rows [n0, n1) of y = x W^T (+ bias): x is [m, k] row-major, W is [n, k], y is [m, n]. Each output is
// summed in the order of k, whatever m is, so that a row's result does not depend on its batch.
// The int8 form takes W in panels and multiplies row n of the integer product by rowScale[n] (the
// inverse of the stored scale).
using GemmInt8 = void (*)(const float *x, int m, int k, const int8_t *w, const float *rowScale,
                          const float *bias, float *y, int n, int n0, int n1);
using GemmF32 = void (*)(const float *x, int m, int k, const float *w, const float *bias, float *y, int n,
                         int n0, int n1);
// Sum of exp(x[i] - shift) over n values; terms below float's normal range count as zero.
inline constexpr float kExpSumFloor = -87.f;
using ExpSum = float (*)(const float *x, int n, float shift);
// One head of attention for one query: out[dh] = softmax(q . K^T / sqrt(dh)) V over `len` keys, each
// key/value row `stride` floats apart. The weights are left in probs[len].
using Attend = void (*)(const float *q, const float *k, const float *v, int len, int stride, int dh, float *probs,
                        float *out);

struct Table
{
    const char *name;
    GemmInt8 gemmInt8;
    GemmF32 gemmF32;
    ExpSum expSum;
    Attend attend;
};

const Table &scalarTable();
const Table *avx2Table(); // null when this CPU lacks AVX2 or FMA
// Chosen once: AVX2 when the CPU has it, unless HALVANE_TRANSLATE_SCALAR=1.
const Table &active();

} // namespace translate::kernels

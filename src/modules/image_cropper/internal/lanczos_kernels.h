#pragma once

#include <cstdint>
#include <vector>

namespace image_library::lanczos {

// Pillow's fixed point: coefficients scaled by 2^22, sums rounded by adding half before the shift.
inline constexpr int kPrecisionBits = 32 - 8 - 2;

// The filter of one pass along one axis. Every output position reads `taps` consecutive input
// positions from start[i] (start[i] + taps <= input size); k[i * taps + j] is Pillow's coefficient for
// input start[i] + j, zero where Pillow's own window does not reach.
struct Coefficients
{
    int taps = 0;
    std::vector<int> start;
    std::vector<int32_t> k;
};

// Pillow's precompute_coeffs and normalize_coeffs_8bpc for LANCZOS over the whole input. The window
// is widened to a multiple of tapMultiple where the input is long enough, so that vector kernels read
// whole groups of taps.
Coefficients coefficients(int inSize, int outSize, int tapMultiple);

// Pixels are 4 bytes (RGB32); strides are in bytes. The horizontal pass writes output rows [row0, row1)
// from input rows row + rowOffset; the vertical pass writes output rows [row0, row1), width pixels each.
// The padding byte of the output is 0xff.
using HorizontalPass = void (*)(const uint8_t *in, long inStride, int rowOffset, uint8_t *out, long outStride,
                                int outWidth, int row0, int row1, const Coefficients &c);
using VerticalPass = void (*)(const uint8_t *in, long inStride, uint8_t *out, long outStride, int width,
                              int row0, int row1, const Coefficients &c);

struct Table
{
    int horizontalTapMultiple;
    int verticalTapMultiple;
    HorizontalPass horizontal;
    VerticalPass vertical;
};

const Table &scalarTable();
const Table *avx2Table(); // null when this CPU lacks AVX2
// Chosen once: AVX2 when the CPU has it, unless HALVANE_IMAGE_SCALAR=1.
const Table &active();

} // namespace image_library::lanczos

// The coefficients follow Pillow 9.4's Resample.c (precompute_coeffs, normalize_coeffs_8bpc) step for
// step, in doubles, so that the fixed-point passes give Pillow's pixels.
#include "modules/image_cropper/internal/lanczos_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace image_library::lanczos {

// Declared here and not in the header, so that users of the header reach the AVX2 kernels through
// avx2Table and its CPU check.
const Table &avx2TableUnchecked();

namespace {

constexpr double kSupport = 3.0;

// The centre needs its own case: the formula would divide 0 by 0, while the limit is 1.
double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    x *= M_PI;
    return std::sin(x) / x;
}

double lanczos(double x)
{
    return (-3.0 <= x && x < 3.0) ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// The sum already includes the rounding half. The filter has negative lobes, so a sum can land
// below 0 or above 255 next to a sharp edge, and the clamp keeps it from wrapping in the byte.
inline uint8_t clip8(int32_t sum)
{
    return uint8_t(std::clamp(sum >> kPrecisionBits, 0, 255));
}

// The coefficients are indexed by output column and shared by all rows. rowOffset lets the input
// buffer be numbered differently from the output rows.
void horizontalScalar(const uint8_t *in, long inStride, int rowOffset, uint8_t *out, long outStride,
                      int outWidth, int row0, int row1, const Coefficients &c)
{
    for (int y = row0; y < row1; ++y) {
        const uint8_t *src = in + (y + rowOffset) * inStride;
        uint8_t *dst = out + y * outStride;
        for (int x = 0; x < outWidth; ++x) {
            const uint8_t *p = src + c.start[x] * 4;
            const int32_t *k = c.k.data() + long(x) * c.taps;
            int32_t s0 = 1 << (kPrecisionBits - 1), s1 = s0, s2 = s0;
            for (int t = 0; t < c.taps; ++t) {
                s0 += p[t * 4 + 0] * k[t];
                s1 += p[t * 4 + 1] * k[t];
                s2 += p[t * 4 + 2] * k[t];
            }
            dst[x * 4 + 0] = clip8(s0);
            dst[x * 4 + 1] = clip8(s1);
            dst[x * 4 + 2] = clip8(s2);
            dst[x * 4 + 3] = 0xff;
        }
    }
}

// Here the coefficients are indexed by the absolute output row y, not by y - row0, so a range of
// rows still uses the table of the whole image.
void verticalScalar(const uint8_t *in, long inStride, uint8_t *out, long outStride, int width, int row0,
                    int row1, const Coefficients &c)
{
    for (int y = row0; y < row1; ++y) {
        const uint8_t *src = in + c.start[y] * inStride;
        const int32_t *k = c.k.data() + long(y) * c.taps;
        uint8_t *dst = out + y * outStride;
        for (int x = 0; x < width; ++x) {
            int32_t s0 = 1 << (kPrecisionBits - 1), s1 = s0, s2 = s0;
            for (int t = 0; t < c.taps; ++t) {
                const uint8_t *p = src + t * inStride + x * 4;
                s0 += p[0] * k[t];
                s1 += p[1] * k[t];
                s2 += p[2] * k[t];
            }
            dst[x * 4 + 0] = clip8(s0);
            dst[x * 4 + 1] = clip8(s1);
            dst[x * 4 + 2] = clip8(s2);
            dst[x * 4 + 3] = 0xff;
        }
    }
}

} // namespace

// Both sizes must be positive. For 100 to 50 with tapMultiple 4, scale is 2, support 6, ksize 13
// and taps 16.
Coefficients coefficients(int inSize, int outSize, int tapMultiple)
{
    // Pillow passes the box edges as floats.
    const double scale = double(float(inSize) - 0.0f) / outSize;
    // Shrinking stretches the filter over more input pixels; enlarging keeps it at three pixels a
    // side.
    const double filterScale = std::max(scale, 1.0);
    const double support = kSupport * filterScale;
    const int ksize = int(std::ceil(support)) * 2 + 1;

    Coefficients c;
    const int widened = (ksize + tapMultiple - 1) / tapMultiple * tapMultiple;
    // An input shorter than the widened window caps taps, which then may not be a multiple of
    // tapMultiple; the vector kernels check for that.
    c.taps = std::min(widened, inSize);
    c.start.resize(outSize);
    c.k.assign(size_t(outSize) * c.taps, 0);

    std::vector<double> w(ksize);
    for (int xx = 0; xx < outSize; ++xx) {
        const double center = (xx + 0.5) * scale;
        const double ss = 1.0 / filterScale;
        const int xmin = std::max(int(center - support + 0.5), 0);
        const int xmax = std::min(int(center + support + 0.5), inSize) - xmin;
        double ww = 0.0;
        for (int x = 0; x < xmax; ++x) {
            w[x] = lanczos((x + xmin - center + 0.5) * ss);
            ww += w[x];
        }
        // Near the end the widened window is moved left to stay inside the input. In the 100 to 50
        // case the last position has xmin 93 and 7 weights; start becomes 84, and the weights go
        // to k[9] to k[15] after nine zeros.
        const int start = std::min(xmin, inSize - c.taps);
        c.start[xx] = start;
        int32_t *k = c.k.data() + size_t(xx) * c.taps + (xmin - start);
        for (int x = 0; x < xmax; ++x) {
            // Dividing by the sum makes the weights add up to 1, so a flat area keeps its colour.
            const double v = ww != 0.0 ? w[x] / ww : w[x];
            // The cast truncates towards zero, so the half takes the sign of v to round to
            // nearest.
            k[x] = v < 0 ? int32_t(-0.5 + v * (1 << kPrecisionBits)) : int32_t(0.5 + v * (1 << kPrecisionBits));
        }
    }
    return c;
}

const Table &scalarTable()
{
    static const Table table{1, 1, horizontalScalar, verticalScalar};
    return table;
}

const Table *avx2Table()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported ? &avx2TableUnchecked() : nullptr;
#else
    return nullptr;
#endif
}

const Table &active()
{
    static const Table &chosen = []() -> const Table & {
        // Read on the first call only, so changing the variable later has no effect. Values other
        // than exactly "1" leave AVX2 enabled.
        const char *force = std::getenv("HALVANE_IMAGE_SCALAR");
        const bool scalar = force && std::strcmp(force, "1") == 0;
        const Table *fast = avx2Table();
        return !scalar && fast ? *fast : scalarTable();
    }();
    return chosen;
}

} // namespace image_library::lanczos

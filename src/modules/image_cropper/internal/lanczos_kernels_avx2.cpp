// Compiled with -mavx2; only reached after the CPU check in lanczos_kernels.cpp.
// The sums are Pillow's exactly: each 22-bit coefficient k is split into k = hi * 2^15 + lo with both
// halves in int16, so that vpmaddwd multiplies two taps at once; (hi sum << 15) + lo sum is the
// integer sum modulo 2^32, and the true sum fits in 32 bits.
#include "modules/image_cropper/internal/lanczos_kernels.h"

#include <cstring>
#include <vector>

#include <immintrin.h>

namespace image_library::lanczos {

namespace {

// 15 bits and not 16, because vpmaddwd reads signed int16: a 16-bit low half could come out
// negative.
constexpr int kLowBits = 15;

// The arithmetic shift rounds down, which suits the non-negative low half. For k = -1 the high
// half is -1 and the low half 32767, and -32768 + 32767 gives -1 again.
inline int16_t highPart(int32_t k)
{
    return int16_t(k >> kLowBits);
}

inline int16_t lowPart(int32_t k)
{
    return int16_t(k & ((1 << kLowBits) - 1));
}

// A vector element type whose alignment std::vector keeps (a bare __m256i loses its attributes there).
struct alignas(32) Lanes
{
    __m256i v;
};

// Puts a in the lower half, where vpmaddwd pairs it with the first of two neighbouring samples.
// Going through uint16_t stops the sign bits of a negative a from spilling into b: pair(-1, 2) is
// 0x0002ffff.
inline uint32_t pair(int16_t a, int16_t b)
{
    return uint32_t(uint16_t(a)) | (uint32_t(uint16_t(b)) << 16);
}

// One pixel from four channel sums: round, shift, clamp to 0..255, padding byte 0xff.
inline uint32_t finishPixel(__m128i sum)
{
    // After the shift a channel lies in -512..511, so packing to int16 loses nothing, and the
    // unsigned pack then does the clamping to 0..255. The fourth channel's result does not matter,
    // as the OR overwrites it.
    sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << (kPrecisionBits - 1))), kPrecisionBits);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sum, sum), sum);
    return uint32_t(_mm_cvtsi128_si32(bytes)) | 0xff000000u;
}

// Joins the two halves of the sum first, then adds the two 128-bit lanes, since each lane holds
// the same four channels summed over different taps.
inline __m128i combine(__m256i high, __m256i low)
{
    const __m256i sum = _mm256_add_epi32(_mm256_slli_epi32(high, kLowBits), low);
    return _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
}

// Four taps a step: four pixels in both lanes, spread to int16 pairs (lane 0 taps 0-1, lane 1 taps 2-3)
// and multiplied by the matching coefficient pairs of each channel.
void horizontalAvx2(const uint8_t *in, long inStride, int rowOffset, uint8_t *out, long outStride,
                    int outWidth, int row0, int row1, const Coefficients &c)
{
    // Happens when the input is shorter than the filter window: with 10 input pixels taps can be
    // 10. The scalar pass takes any count and gives the same pixels.
    if (c.taps % 4 != 0) {
        scalarTable().horizontal(in, inStride, rowOffset, out, outStride, outWidth, row0, row1, c);
        return;
    }
    const int groups = c.taps / 4;
    // Per output pixel and group: high halves, then low halves, each [k0 k1]x4 | [k2 k3]x4.
    std::vector<Lanes> split(size_t(outWidth) * groups * 2);
    // Splitting is done once per call, as every row uses the same coefficients. With 8 taps there
    // are 2 groups per pixel, so pixel 3, group 1 starts at entry (3 * 2 + 1) * 2 = 14.
    for (int x = 0; x < outWidth; ++x) {
        for (int g = 0; g < groups; ++g) {
            const int32_t *k = c.k.data() + long(x) * c.taps + g * 4;
            Lanes *dst = split.data() + (size_t(x) * groups + g) * 2;
            const uint32_t h01 = pair(highPart(k[0]), highPart(k[1])), h23 = pair(highPart(k[2]), highPart(k[3]));
            const uint32_t l01 = pair(lowPart(k[0]), lowPart(k[1])), l23 = pair(lowPart(k[2]), lowPart(k[3]));
            // Each pair is repeated four times because a lane holds four channels, and all of them
            // take the same two coefficients.
            dst[0].v = _mm256_setr_epi32(h01, h01, h01, h01, h23, h23, h23, h23);
            dst[1].v = _mm256_setr_epi32(l01, l01, l01, l01, l23, l23, l23, l23);
        }
    }
    // Index -1 writes a zero byte, which widens each sample to 16 bits. Lane 0 starts with bytes 0
    // and 4, the first channel of pixels 0 and 1; lane 1 starts with bytes 8 and 12, the same
    // channel of pixels 2 and 3. The shuffle cannot cross lanes, so the 16 input bytes are first
    // broadcast to both.
    const __m256i spread = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,
                                            8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    int y = row0;
    // Two rows share one load of the coefficients. For rows 0 to 5 exclusive this handles 0-1 and
    // 2-3 and leaves row 4 to the block below.
    for (; y + 1 < row1; y += 2) {
        const uint8_t *src0 = in + (y + rowOffset) * inStride;
        const uint8_t *src1 = src0 + inStride;
        auto *dst0 = reinterpret_cast<uint32_t *>(out + y * outStride);
        auto *dst1 = reinterpret_cast<uint32_t *>(out + (y + 1) * outStride);
        for (int x = 0; x < outWidth; ++x) {
            const long offset = long(c.start[x]) * 4;
            const Lanes *k = split.data() + size_t(x) * groups * 2;
            __m256i h0 = _mm256_setzero_si256(), l0 = h0, h1 = h0, l1 = h0;
            for (int g = 0; g < groups; ++g) {
                const __m256i kh = k[2 * g].v, kl = k[2 * g + 1].v;
                // A load covers four pixels. Because start + taps stays within the input width,
                // the last group ends inside the row and no extra padding is needed.
                const auto *p0 = reinterpret_cast<const __m128i *>(src0 + offset + g * 16);
                const auto *p1 = reinterpret_cast<const __m128i *>(src1 + offset + g * 16);
                const __m256i v0 = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(p0)), spread);
                const __m256i v1 = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(p1)), spread);
                // One madd result is at most 2 * 255 * 32767 = 16711170 in the low half, which
                // fits in 32 bits. The running sums may wrap without harm, as only the combined
                // sum has to fit.
                h0 = _mm256_add_epi32(h0, _mm256_madd_epi16(v0, kh));
                l0 = _mm256_add_epi32(l0, _mm256_madd_epi16(v0, kl));
                h1 = _mm256_add_epi32(h1, _mm256_madd_epi16(v1, kh));
                l1 = _mm256_add_epi32(l1, _mm256_madd_epi16(v1, kl));
            }
            dst0[x] = finishPixel(combine(h0, l0));
            dst1[x] = finishPixel(combine(h1, l1));
        }
    }
    // The last row of an odd count, computed like the pairs above.
    if (y < row1) {
        const uint8_t *src = in + (y + rowOffset) * inStride;
        auto *dst = reinterpret_cast<uint32_t *>(out + y * outStride);
        for (int x = 0; x < outWidth; ++x) {
            const long offset = long(c.start[x]) * 4;
            const Lanes *k = split.data() + size_t(x) * groups * 2;
            __m256i h = _mm256_setzero_si256(), l = h;
            for (int g = 0; g < groups; ++g) {
                const auto *p = reinterpret_cast<const __m128i *>(src + offset + g * 16);
                const __m256i v = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(p)), spread);
                h = _mm256_add_epi32(h, _mm256_madd_epi16(v, k[2 * g].v));
                l = _mm256_add_epi32(l, _mm256_madd_epi16(v, k[2 * g + 1].v));
            }
            dst[x] = finishPixel(combine(h, l));
        }
    }
}

// Two rows a step: their bytes interleaved and widened to int16 pairs, eight pixels per 32 bytes.
void verticalAvx2(const uint8_t *in, long inStride, uint8_t *out, long outStride, int width, int row0,
                  int row1, const Coefficients &c)
{
    // An input with an odd number of rows, shorter than the window, gives an odd taps; the scalar
    // pass handles it.
    if (c.taps % 2 != 0) {
        scalarTable().vertical(in, inStride, out, outStride, width, row0, row1, c);
        return;
    }
    const int pairs = c.taps / 2;
    std::vector<Lanes> kh(pairs), kl(pairs);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi32(1 << (kPrecisionBits - 1));
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    // For a width of 21 the vector loop covers 16 pixels and the loop after it the other 5.
    const int vectorWidth = width / 8 * 8;
    for (int y = row0; y < row1; ++y) {
        const int32_t *k = c.k.data() + long(y) * c.taps;
        // All pixels of an output row share the same weights, so each pair of taps is broadcast to
        // the whole vector, and the two buffers are refilled for every row.
        for (int j = 0; j < pairs; ++j) {
            kh[j].v = _mm256_set1_epi32(int(pair(highPart(k[2 * j]), highPart(k[2 * j + 1]))));
            kl[j].v = _mm256_set1_epi32(int(pair(lowPart(k[2 * j]), lowPart(k[2 * j + 1]))));
        }
        const uint8_t *src = in + c.start[y] * inStride;
        uint8_t *dst = out + y * outStride;
        for (int x = 0; x < vectorWidth; x += 8) {
            __m256i h[4] = {zero, zero, zero, zero}, l[4] = {zero, zero, zero, zero};
            for (int j = 0; j < pairs; ++j) {
                const uint8_t *r = src + 2 * j * inStride + x * 4;
                const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(r));
                const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(r + inStride));
                // Interleaving puts the byte of row 2j next to that of row 2j + 1, and unpacking
                // with zero widens both to int16, in the order in which pair() stores their
                // coefficients.
                const __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
                const __m256i v[4] = {_mm256_unpacklo_epi8(lo, zero), _mm256_unpackhi_epi8(lo, zero),
                                      _mm256_unpacklo_epi8(hi, zero), _mm256_unpackhi_epi8(hi, zero)};
                for (int q = 0; q < 4; ++q) {
                    h[q] = _mm256_add_epi32(h[q], _mm256_madd_epi16(v[q], kh[j].v));
                    l[q] = _mm256_add_epi32(l[q], _mm256_madd_epi16(v[q], kl[j].v));
                }
            }
            __m256i s[4];
            for (int q = 0; q < 4; ++q) {
                // Each 128-bit lane already holds a pixel of its own, so the lanes are not added
                // together as combine() does for the horizontal pass.
                const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(h[q], kLowBits), l[q]), round);
                s[q] = _mm256_srai_epi32(sum, kPrecisionBits);
            }
            // The packs work per 128-bit lane, which undoes the unpacks' lane order.
            const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(s[0], s[1]), _mm256_packs_epi32(s[2], s[3]));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + x * 4), _mm256_or_si256(bytes, opaque));
        }
        for (int x = vectorWidth; x < width; ++x) {
            __m256i h = zero, l = zero;
            for (int j = 0; j < pairs; ++j) {
                const uint8_t *r = src + 2 * j * inStride + x * 4;
                int32_t a, b;
                // Only 4 bytes are read per row, so the remaining pixels never cause a load past
                // the end of the row.
                std::memcpy(&a, r, 4);
                std::memcpy(&b, r + inStride, 4);
                const __m256i v = _mm256_unpacklo_epi8(_mm256_unpacklo_epi8(_mm256_set1_epi32(a), _mm256_set1_epi32(b)), zero);
                h = _mm256_add_epi32(h, _mm256_madd_epi16(v, kh[j].v));
                l = _mm256_add_epi32(l, _mm256_madd_epi16(v, kl[j].v));
            }
            const __m256i sum = _mm256_add_epi32(_mm256_slli_epi32(h, kLowBits), l);
            // The broadcast made both lanes equal, so the lower one is enough. finishPixel adds
            // the rounding half, which is why round is not added here.
            reinterpret_cast<uint32_t *>(dst)[x] = finishPixel(_mm256_castsi256_si128(sum));
        }
    }
}

} // namespace

// The multiples 4 and 2 must match the group sizes the two kernels step by. Coefficients built
// with another tapMultiple may send a pass to the scalar version, which is slower but gives equal
// pixels.
const Table &avx2TableUnchecked()
{
    static const Table table{4, 2, horizontalAvx2, verticalAvx2};
    return table;
}

} // namespace image_library::lanczos

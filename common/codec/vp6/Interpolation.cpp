// Interpolation filters.
#include "codec/vp6/Interpolation.h"

#include <algorithm>
#include <cstring>

namespace vp6 {

namespace {

std::uint8_t Clamp(int v) noexcept
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// One bilinear pass of rows x 8 pixels between src and src + step.
void BilinearPass(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src, std::ptrdiff_t srcStride,
                  std::ptrdiff_t step, int f, int rows) noexcept
{
    // The two weights add up to 8, so + 4 and >> 3 round to the nearest: with f = 2 between 100
    // and 108 this gives (600 + 216 + 4) >> 3 = 102. Each row also reads src[x + step], one pixel
    // past the block in the filtered direction.
    const int a = 8 - f;
    for (int y = 0; y < rows; ++y, dst += dstStride, src += srcStride)
        for (int x = 0; x < 8; ++x)
            dst[x] = static_cast<std::uint8_t>((a * src[x] + f * src[x + step] + 4) >> 3);
}

// Every set of taps in kFourTapFilters adds up to 128, so + 64 and >> 7 round to the nearest; the
// negative outer taps can push the result below 0 or above 255, which is why the callers clamp it.
int FourTap(const std::uint8_t* p, std::ptrdiff_t step, const FourTaps& t) noexcept
{
    return (p[-step] * t[0] + p[0] * t[1] + p[step] * t[2] + p[2 * step] * t[3] + 64) >> 7;
}

} // namespace

void CopyBlock(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src, std::ptrdiff_t srcStride) noexcept
{
    for (int y = 0; y < 8; ++y, dst += dstStride, src += srcStride)
        std::memcpy(dst, src, 8);
}

void BilinearBlock(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src, std::ptrdiff_t srcStride,
                   int fx, int fy) noexcept
{
    if (fy == 0) {
        BilinearPass(dst, dstStride, src, srcStride, 1, fx, 8);
    } else if (fx == 0) {
        BilinearPass(dst, dstStride, src, srcStride, srcStride, fy, 8);
    } else {
        // Nine rows, because the column pass for row 7 reads row 8. The rows are rounded before
        // the columns are filtered, so the result can differ from a single rounding of the
        // two-dimensional product.
        std::array<std::uint8_t, 8 * 9> rows{};
        BilinearPass(rows.data(), 8, src, srcStride, 1, fx, 9);
        BilinearPass(dst, dstStride, rows.data(), 8, 8, fy, 8);
    }
}

void FourTapBlock(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src, std::ptrdiff_t srcStride,
                  std::ptrdiff_t step, const FourTaps& taps) noexcept
{
    for (int y = 0; y < 8; ++y, dst += dstStride, src += srcStride)
        for (int x = 0; x < 8; ++x)
            dst[x] = Clamp(FourTap(src + x, step, taps));
}

void FourTapBlock2D(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src, std::ptrdiff_t srcStride,
                    const FourTaps& horizontal, const FourTaps& vertical) noexcept
{
    std::array<std::uint8_t, 8 * 11> rows{};
    // Starting one row above the block makes the buffer hold rows -1 to 9, so rows.data() + 8
    // stands for row 0, and the column pass with step 8 reads buffer rows 0 to 10.
    src -= srcStride;
    for (std::size_t y = 0; y < 11; ++y, src += srcStride)
        for (std::size_t x = 0; x < 8; ++x)
            rows[y * 8 + x] = Clamp(FourTap(src + x, 1, horizontal));
    FourTapBlock(dst, dstStride, rows.data() + 8, 8, 8, vertical);
}

int BlockVariance(const std::uint8_t* src, std::ptrdiff_t stride) noexcept
{
    int sum = 0;
    int squares = 0;
    for (int y = 0; y < 8; y += 2, src += 2 * stride)
        for (int x = 0; x < 8; x += 2) {
            sum += src[x];
            squares += src[x] * src[x];
        }
    // (16 x sum of squares - sum x sum) / 256 is the variance of the 16 sampled pixels, truncated;
    // a flat block gives 0.
    return (16 * squares - sum * sum) >> 8;
}

} // namespace vp6

// The inverse DCT. Both passes use the same butterfly; the first keeps 16-bit results, the second
// rounds (+8) and scales down by 16. A column without AC terms in the second pass is done by its
// DC alone, which gives the same values.
#include "codec/vp6/Idct.h"

#include <algorithm>
#include <array>

namespace vp6 {

namespace {

// cos(k pi / 16) in 16.16 fixed point.
constexpr int kC1 = 64277;
constexpr int kC2 = 60547;
constexpr int kC3 = 54491;
constexpr int kC4 = 46341;
constexpr int kC5 = 36410;
constexpr int kC6 = 25080;
constexpr int kC7 = 12785;

// A 16.16 product, wrapping at 32 bits as the reference does.
constexpr int Mul(int c, int v) noexcept
{
    return static_cast<int>(static_cast<std::uint32_t>(c) * static_cast<std::uint32_t>(v)) >> 16;
}

std::uint8_t Clamp(int v) noexcept
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// The 1-D transform of x[0..7] into out[0..7], with bias added to the even part.
[[gnu::always_inline]] inline void Butterfly(const std::array<int, 8>& x, int bias, std::array<int, 8>& out) noexcept
{
    const int a = Mul(kC1, x[1]) + Mul(kC7, x[7]);
    const int b = Mul(kC7, x[1]) - Mul(kC1, x[7]);
    const int c = Mul(kC3, x[3]) + Mul(kC5, x[5]);
    const int d = Mul(kC3, x[5]) - Mul(kC5, x[3]);
    const int ad = Mul(kC4, a - c);
    const int bd = Mul(kC4, b - d);
    const int cd = a + c;
    const int dd = b + d;
    const int e = Mul(kC4, x[0] + x[4]) + bias;
    const int f = Mul(kC4, x[0] - x[4]) + bias;
    const int g = Mul(kC2, x[2]) + Mul(kC6, x[6]);
    const int h = Mul(kC6, x[2]) - Mul(kC2, x[6]);
    const int ed = e - g;
    const int gd = e + g;
    const int add = f + ad;
    const int bdd = bd - h;
    const int fd = f - ad;
    const int hd = bd + h;
    out = {gd + cd, add + hd, add - hd, ed + dd, ed - dd, fd + bdd, fd - bdd, gd - cd};
}

// Rows first (the horizontal transform of each row into 16 bits), then columns. rows and cols
// limit the coefficients looked at to the upper left rows x cols; the columns' second pass
// then sees only the first `rows` results of each column.
template <bool kAdd>
void Transform(const Coefficients& block, std::uint8_t* dst, std::ptrdiff_t stride, int rows, int cols) noexcept
{
    std::array<std::int16_t, 64> t = block;
    std::array<int, 8> x{};
    std::array<int, 8> y{};
    for (int r = 0; r < rows; ++r) {
        std::int16_t* row = &t[static_cast<std::size_t>(r * 8)];
        bool any = false;
        for (int c = 0; c < 8; ++c) {
            x[static_cast<std::size_t>(c)] = c < cols ? row[c] : 0;
            any = any || x[static_cast<std::size_t>(c)] != 0;
        }
        if (!any)
            continue;
        Butterfly(x, 0, y);
        for (std::size_t c = 0; c < 8; ++c)
            row[c] = static_cast<std::int16_t>(y[c]);
    }

    const int bias = 8 + (kAdd ? 0 : 128 * 16);
    for (int c = 0; c < 8; ++c) {
        bool ac = false;
        for (int r = 0; r < 8; ++r) {
            x[static_cast<std::size_t>(r)] = r < rows ? t[static_cast<std::size_t>(r * 8 + c)] : 0;
            ac = ac || (r > 0 && x[static_cast<std::size_t>(r)] != 0);
        }
        std::uint8_t* p = dst + c;
        if (!ac) {
            if (x[0] == 0 && kAdd)
                continue;
            const int v = (kC4 * x[0] + (8 << 16)) >> 20;
            for (int r = 0; r < 8; ++r, p += stride)
                *p = Clamp(kAdd ? *p + v : 128 + v);
            continue;
        }
        Butterfly(x, bias, y);
        for (std::size_t r = 0; r < 8; ++r, p += stride)
            *p = Clamp(kAdd ? *p + (y[r] >> 4) : y[r] >> 4);
    }
}

} // namespace

void IdctPut(const Coefficients& block, std::uint8_t* dst, std::ptrdiff_t stride) noexcept
{
    Transform<false>(block, dst, stride, 8, 8);
}

void IdctAdd(const Coefficients& block, std::uint8_t* dst, std::ptrdiff_t stride) noexcept
{
    Transform<true>(block, dst, stride, 8, 8);
}

void IdctPutLow(const Coefficients& block, std::uint8_t* dst, std::ptrdiff_t stride) noexcept
{
    Transform<false>(block, dst, stride, 4, 4);
}

void IdctAddLow(const Coefficients& block, std::uint8_t* dst, std::ptrdiff_t stride) noexcept
{
    Transform<true>(block, dst, stride, 4, 4);
}

void DcAdd(const Coefficients& block, std::uint8_t* dst, std::ptrdiff_t stride) noexcept
{
    const int dc = (block[0] + 15) >> 5;
    for (int r = 0; r < 8; ++r, dst += stride)
        for (int c = 0; c < 8; ++c)
            dst[c] = Clamp(dst[c] + dc);
}

void ReconstructIntra(const Coefficients& block, int selector, std::uint8_t* dst, std::ptrdiff_t stride) noexcept
{
    if (selector > 10 || selector == 1)
        IdctPut(block, dst, stride);
    else
        IdctPutLow(block, dst, stride);
}

void ReconstructInter(const Coefficients& block, int selector, std::uint8_t* dst, std::ptrdiff_t stride) noexcept
{
    if (selector > 10)
        IdctAdd(block, dst, stride);
    else if (selector > 1)
        IdctAddLow(block, dst, stride);
    else
        DcAdd(block, dst, stride);
}

} // namespace vp6

// IMDCT of Layer III. The 36-point transform runs as an 18-point DCT-III of the pairwise sums
// of its inputs, split into two 9-point transforms; the 12-point one as a 6-point DCT-III the
// same way. The 1/(2 cos) post-twiddles that turn those DCT-III outputs into IMDCT outputs are
// folded into the stored windows.
#include "Imdct.h"

#include "ConstMath.h"
#include "Lanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace layer3 {
namespace {

using cmath::Cos;
using cmath::kPi;
using cmath::Sin;

// Window value of block type t at i: the normal, start and stop windows of ISO/IEC 11172-3.
constexpr double LongWindow(int type, int i)
{
    const double normal = Sin(kPi / 36.0 * (i + 0.5));
    if (type == 1) {
        if (i < 18)
            return normal;
        if (i < 24)
            return 1.0;
        if (i < 30)
            return Sin(kPi / 12.0 * (i - 18 + 0.5));
        return 0.0;
    }
    if (type == 3) {
        if (i < 6)
            return 0.0;
        if (i < 12)
            return Sin(kPi / 12.0 * (i - 6 + 0.5));
        if (i < 18)
            return 1.0;
    }
    return normal;
}

// Long windows of block types 0..3 (type 2 unused) with the post-twiddle 1/(2 cos((2i + 19) pi/72)).
inline constexpr auto kLongWindows = [] {
    std::array<std::array<float, 36>, 4> w{};
    for (int type = 0; type < 4; ++type)
        for (int i = 0; i < 36; ++i)
            w[static_cast<std::size_t>(type)][static_cast<std::size_t>(i)] =
                static_cast<float>(LongWindow(type, i) / (2.0 * Cos(kPi / 72.0 * (2 * i + 19))));
    return w;
}();

// Short window sin(pi/12 (i + 0.5)) with the post-twiddle 1/(2 cos((2i + 7) pi/24)).
inline constexpr auto kShortWindow = [] {
    std::array<float, 12> w{};
    for (int i = 0; i < 12; ++i)
        w[static_cast<std::size_t>(i)] =
            static_cast<float>(Sin(kPi / 12.0 * (i + 0.5)) / (2.0 * Cos(kPi / 24.0 * (2 * i + 7))));
    return w;
}();

// cos(pi r (2j + 1) / 18) for r = 0..8, j = 0..3: the 9-point DCT-III's independent half.
inline constexpr auto kDct9 = [] {
    std::array<std::array<float, 4>, 9> c{};
    for (int r = 0; r < 9; ++r)
        for (int j = 0; j < 4; ++j)
            c[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)] =
                static_cast<float>(Cos(kPi * r * (2 * j + 1) / 18.0));
    return c;
}();

// 1/(2 cos((2j + 1) pi/36)): turns the DCT-III of the odd half into its DCT-IV.
inline constexpr auto kOddTwiddle = [] {
    std::array<float, 9> t{};
    for (int j = 0; j < 9; ++j)
        t[static_cast<std::size_t>(j)] = static_cast<float>(1.0 / (2.0 * Cos(kPi * (2 * j + 1) / 36.0)));
    return t;
}();

// cos(pi k (2j + 1)/12) for the odd k = 1, 3, 5 and j = 0..2, and cos(pi/6), of the 6-point DCT-III.
inline constexpr auto kDct6Odd = [] {
    std::array<std::array<float, 3>, 3> c{};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            c[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] =
                static_cast<float>(Cos(kPi * (2 * k + 1) * (2 * j + 1) / 12.0));
    return c;
}();
inline constexpr float kCos30 = static_cast<float>(Cos(kPi / 6.0));

// g[j] = sum over r of a[r] cos(pi r (2j + 1)/18), j = 0..8, through the symmetry of j and 8 - j.
template <typename T> void Dct9(const std::array<T, 9>& a, std::array<T, 9>& g)
{
    for (std::size_t j = 0; j < 4; ++j) {
        const T even = a[0] + a[2] * kDct9[2][j] + a[4] * kDct9[4][j] + a[6] * kDct9[6][j] + a[8] * kDct9[8][j];
        const T odd = a[1] * kDct9[1][j] + a[3] * kDct9[3][j] + a[5] * kDct9[5][j] + a[7] * kDct9[7][j];
        g[j] = even + odd;
        g[8 - j] = even - odd;
    }
    g[4] = a[0] - a[2] + a[4] - a[6] + a[8];
}

// d[j] = sum over k of z[k] cos(pi k (2j + 1)/36), j = 0..17, with z[k] = x[k] + x[k - 1].
// Returned as the even and odd halves: d[j] = e[j] + o[j], d[17 - j] = e[j] - o[j], j = 0..8.
template <typename T> void Dct18(const T* x, std::array<T, 9>& e, std::array<T, 9>& o)
{
    std::array<T, 9> even{};
    std::array<T, 9> odd{};
    even[0] = x[0];
    for (std::size_t r = 1; r < 9; ++r)
        even[r] = x[2 * r] + x[2 * r - 1];
    // The odd half is a 9-point DCT-IV, computed as a DCT-III of the pairwise sums again.
    odd[0] = x[1] + x[0];
    for (std::size_t r = 1; r < 9; ++r)
        odd[r] = (x[2 * r + 1] + x[2 * r]) + (x[2 * r - 1] + x[2 * r - 2]);
    Dct9(even, e);
    Dct9(odd, o);
    for (std::size_t j = 0; j < 9; ++j)
        o[j] *= kOddTwiddle[j];
}

// y[i] (12 values, window folded in) of one short window from its lines x[0..5].
void ShortWindowImdct(const std::array<float, 6>& x, std::array<float, 12>& y)
{
    const float z0 = x[0], z1 = x[1] + x[0], z2 = x[2] + x[1];
    const float z3 = x[3] + x[2], z4 = x[4] + x[3], z5 = x[5] + x[4];
    const std::array<float, 3> even{z0 + z2 * kCos30 + z4 * 0.5f, z0 - z4, z0 - z2 * kCos30 + z4 * 0.5f};
    std::array<float, 6> d{};
    for (std::size_t j = 0; j < 3; ++j) {
        const float odd = z1 * kDct6Odd[0][j] + z3 * kDct6Odd[1][j] + z5 * kDct6Odd[2][j];
        d[j] = even[j] + odd;
        d[5 - j] = even[j] - odd;
    }
    for (std::size_t i = 0; i < 3; ++i)
        y[i] = d[3 + i] * kShortWindow[i];
    for (std::size_t i = 3; i < 9; ++i)
        y[i] = d[8 - i] * kShortWindow[i];
    for (std::size_t i = 9; i < 12; ++i)
        y[i] = d[i - 9] * kShortWindow[i];
}

template <typename T> void LongImdctOf(const T* lines, int blockType, T* z)
{
    std::array<T, 9> e{};
    std::array<T, 9> o{};
    Dct18(lines, e, o);
    const auto& w = kLongWindows[static_cast<std::size_t>(blockType & 3)];
    // z[i] = d[m(i)] w[i]: d[9..17] mirrored onto i = 0..17, d[0..8] onto i = 18..35.
    for (std::size_t i = 0; i < 9; ++i) {
        z[i] = (e[8 - i] - o[8 - i]) * w[i];
        z[9 + i] = (e[i] - o[i]) * w[9 + i];
        z[18 + i] = (e[8 - i] + o[8 - i]) * w[18 + i];
        z[27 + i] = (e[i] + o[i]) * w[27 + i];
    }
}

// The windowed long transforms of four neighbouring subbands, first at sb, at once; subbands
// whose lines are all 0 keep a transform of 0.
void LongImdct4(std::span<const float, kGranuleLines> lines, std::size_t sb, int blockType,
                const std::array<bool, 4>& silent, std::array<Lanes4, 36>& z)
{
    std::array<Lanes4, kSubbandLines> x;
    for (std::size_t t = 0; t < kSubbandLines; ++t)
        for (std::size_t s = 0; s < 4; ++s)
            x[t].v[s] = lines[kSubbandLines * (sb + s) + t];
    LongImdctOf(x.data(), blockType, z.data());
    for (std::size_t s = 0; s < 4; ++s)
        if (silent[s])
            for (Lanes4& value : z)
                value.v[s] = 0.0f;
}

// True when every line is 0 (of either sign); the bits are or-ed so the test has no branch.
bool IsSilent(std::span<const float, kSubbandLines> in)
{
    std::uint32_t bits = 0;
    for (const float v : in)
        bits |= std::bit_cast<std::uint32_t>(v) << 1;
    return bits == 0;
}

// Overlap-add of one subband's transform with the previous granule's, and the frequency
// inversion of odd subbands at odd times.
void OverlapAdd(const std::array<float, 36>& z, std::size_t sb, std::span<float, kGranuleLines> overlap,
                std::span<float, kGranuleLines> out)
{
    float* prev = overlap.data() + kSubbandLines * sb;
    const float sign = (sb & 1) ? -1.0f : 1.0f;
    for (std::size_t t = 0; t < kSubbandLines; ++t) {
        const float v = z[t] + prev[t];
        prev[t] = z[18 + t];
        out[kSubbands * t + sb] = (t & 1) ? v * sign : v;
    }
}

// The same for four subbands from sb on: their outputs at one time lie side by side. Multiplying
// by 1 leaves a value as it is, so the even times take the same multiply.
void OverlapAdd4(const std::array<Lanes4, 36>& z, std::size_t sb, std::span<float, kGranuleLines> overlap,
                 std::span<float, kGranuleLines> out)
{
    static constexpr std::array<std::array<float, 4>, 2> kSigns{{{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, -1.0f, 1.0f, -1.0f}}};
    float* prev = overlap.data() + kSubbandLines * sb;
    for (std::size_t t = 0; t < kSubbandLines; ++t) {
        float* o = out.data() + kSubbands * t + sb;
        for (std::size_t s = 0; s < 4; ++s) {
            const float v = z[t].v[s] + prev[kSubbandLines * s + t];
            prev[kSubbandLines * s + t] = z[18 + t].v[s];
            o[s] = v * kSigns[t & 1][s];
        }
    }
}

} // namespace

void LongImdct(std::span<const float, kSubbandLines> lines, int blockType, std::span<float, 36> z)
{
    LongImdctOf(lines.data(), blockType, z.data());
}

void ShortImdct(std::span<const float, kSubbandLines> lines, std::span<float, 36> z)
{
    std::fill(z.begin(), z.end(), 0.0f);
    for (std::size_t w = 0; w < 3; ++w) {
        std::array<float, 6> x{};
        for (std::size_t k = 0; k < 6; ++k)
            x[k] = lines[3 * k + w];
        std::array<float, 12> y{};
        ShortWindowImdct(x, y);
        for (std::size_t i = 0; i < 12; ++i)
            z[6 + 6 * w + i] += y[i];
    }
}

void Imdct(const ChannelSideInfo& side, std::span<const float, kGranuleLines> lines,
           std::span<float, kGranuleLines> overlap, std::span<float, kGranuleLines> out)
{
    const bool mixed = side.WindowSwitching != 0 && side.MixedBlock != 0;
    const int longType = side.WindowSwitching ? side.BlockType : 0;
    const auto subband = [&](std::size_t sb) { return lines.subspan(kSubbandLines * sb).first<kSubbandLines>(); };
    for (std::size_t sb = 0; sb < kSubbands; sb += 4) {
        // Subbands above the encoder's cut-off are silent: their transform stays 0.
        std::array<bool, 4> silent{};
        for (std::size_t s = 0; s < 4; ++s)
            silent[s] = IsSilent(subband(sb + s));
        // Four subbands with the same long window go through the transform together.
        if (!side.IsShort() && !(mixed && sb < 2) && !std::all_of(silent.begin(), silent.end(), [](bool q) { return q; })) {
            std::array<Lanes4, 36> z;
            LongImdct4(lines, sb, longType, silent, z);
            OverlapAdd4(z, sb, overlap, out);
            continue;
        }
        for (std::size_t s = 0; s < 4; ++s) {
            std::array<float, 36> z{};
            if (!silent[s]) {
                if (mixed && sb + s < 2)
                    LongImdct(subband(sb + s), 0, z);
                else if (side.IsShort())
                    ShortImdct(subband(sb + s), z);
                else
                    LongImdct(subband(sb + s), longType, z);
            }
            OverlapAdd(z, sb + s, overlap, out);
        }
    }
}

} // namespace layer3

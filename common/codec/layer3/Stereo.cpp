// Middle/side stereo, short-block reordering and alias reduction of a granule's spectra.
#include "Stereo.h"

#include "ConstMath.h"
#include "Tables.h"
#include "Layer3Error.h"

#include <algorithm>
#include <array>

namespace layer3 {
namespace {

inline constexpr float kInvSqrt2 = 0.70710677f; // 1/sqrt(2) as a float (0x3F3504F3)

// ISO/IEC 11172-3 Table 3-B.9: the alias reduction coefficients c[i]
inline constexpr std::array<double, 8> kAliasC{-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};

struct AliasButterfly {
    std::array<float, 8> cs{};
    std::array<float, 8> ca{};
};

inline constexpr AliasButterfly kAlias = [] {
    AliasButterfly b;
    for (std::size_t i = 0; i < 8; ++i) {
        const double root = cmath::Sqrt(1.0 + kAliasC[i] * kAliasC[i]);
        b.cs[i] = static_cast<float>(1.0 / root);
        b.ca[i] = static_cast<float>(kAliasC[i] / root);
    }
    return b;
}();

void ReorderBand(int start, int width, std::span<const float, kGranuleLines> src, std::span<float, kGranuleLines> dst)
{
    const auto base = static_cast<std::size_t>(3 * start);
    const auto w = static_cast<std::size_t>(width);
    for (std::size_t k = 0; k < w; ++k)
        for (std::size_t window = 0; window < 3; ++window)
            dst[base + 3 * k + window] = src[base + window * w + k];
}

} // namespace

void StereoProcess(const FrameHeader& header, std::span<float, kGranuleLines> left,
                   std::span<float, kGranuleLines> right)
{
    if (header.ChannelMode != 1)
        return;
    if (header.ModeExtension & 1u)
        RaiseUnsupported(kNoIntensityStereo);
    if (!(header.ModeExtension & 2u))
        return;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const float m = left[i];
        const float s = right[i];
        left[i] = (m + s) * kInvSqrt2;
        right[i] = (m - s) * kInvSqrt2;
    }
}

void ReorderShort(const ChannelSideInfo& side, int bandRow, std::span<const float, kGranuleLines> src,
                  std::span<float, kGranuleLines> dst)
{
    int first = 0;
    if (side.MixedBlock) {
        std::copy_n(src.begin(), 36, dst.begin());
        first = 3;
    }
    for (int b = first; b < 13; ++b) {
        const int start = ShortBandStart(bandRow, b);
        ReorderBand(start, ShortBandStart(bandRow, b + 1) - start, src, dst);
    }
}

void AntiAlias(const ChannelSideInfo& side, std::span<float, kGranuleLines> lines)
{
    int boundaries = kSubbands - 1;
    if (side.IsShort())
        boundaries = side.MixedBlock ? 1 : 0;
    for (int sb = 1; sb <= boundaries; ++sb) {
        const auto edge = static_cast<std::size_t>(kSubbandLines * sb);
        for (std::size_t i = 0; i < 8; ++i) {
            const float a = lines[edge - 1 - i];
            const float b = lines[edge + i];
            lines[edge - 1 - i] = a * kAlias.cs[i] - b * kAlias.ca[i];
            lines[edge + i] = b * kAlias.cs[i] + a * kAlias.ca[i];
        }
    }
}

} // namespace layer3

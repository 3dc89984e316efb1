// Joint stereo (intensity and middle/side), short-block reordering and alias reduction of a
// granule's spectra.
#include "Stereo.h"

#include "ConstMath.h"
#include "Tables.h"

#include <algorithm>
#include <array>
#include <utility>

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

using Gains = std::array<float, 2>; // left and right factor of an intensity-coded band

// MPEG-1 intensity positions 0..6 (7 is "not intensity"): is_ratio = tan(pos x pi/12),
// left = x is_ratio / (1 + is_ratio), right = x / (1 + is_ratio); position 6 keeps all on the left.
inline constexpr auto kMpeg1Intensity = [] {
    std::array<Gains, 7> t{};
    for (std::size_t pos = 0; pos < 6; ++pos) {
        const double angle = static_cast<double>(pos) * cmath::kPi / 12.0;
        const double ratio = cmath::Sin(angle) / cmath::Cos(angle);
        t[pos] = {static_cast<float>(ratio / (1.0 + ratio)), static_cast<float>(1.0 / (1.0 + ratio))};
    }
    t[6] = {1.0f, 0.0f};
    return t;
}();
inline constexpr int kMpeg1IllegalPosition = 7;
inline constexpr int kMpeg1DefaultPosition = 3;

// MPEG-2/2.5 intensity positions by intensity_scale: k = 2^(-1/4) (scale 0) or 2^(-1/2)
// (scale 1); position 0 keeps both at 1, an odd position scales the left by k^((pos+1)/2), an
// even one the right by k^(pos/2). Bit counts of at most 5 keep positions below 32.
inline constexpr auto kLsfIntensity = [] {
    std::array<std::array<Gains, 32>, 2> t{};
    for (std::size_t scale = 0; scale < 2; ++scale) {
        const double k = scale == 0 ? 1.0 / cmath::Sqrt(cmath::Sqrt(2.0)) : 1.0 / cmath::Sqrt(2.0);
        for (std::size_t pos = 0; pos < 32; ++pos) {
            double power = 1.0;
            for (std::size_t n = 0; n < (pos + 1) / 2; ++n)
                power *= k;
            t[scale][pos] = pos % 2 ? Gains{static_cast<float>(power), 1.0f} : Gains{1.0f, static_cast<float>(power)};
        }
    }
    return t;
}();
inline constexpr int kLsfDefaultPosition = 0;

void MiddleSide(std::span<float, kGranuleLines> left, std::span<float, kGranuleLines> right, std::size_t from,
                std::size_t to)
{
    for (std::size_t i = from; i < to; ++i) {
        const float m = left[i];
        const float s = right[i];
        left[i] = (m + s) * kInvSqrt2;
        right[i] = (m - s) * kInvSqrt2;
    }
}

// The last line in [from, to) that is not zero, or from - 1.
int LastNonZero(std::span<const float, kGranuleLines> lines, int from, int to)
{
    int i = to - 1;
    while (i >= from && lines[static_cast<std::size_t>(i)] == 0.0f)
        --i;
    return i;
}

// Intensity stereo of one granule, band by band: the bands above the right channel's last
// non-zero one take the left channel's lines scaled by their position's gains; the others, and
// those whose position is illegal, are middle/side or left as they are.
class IntensityStereo {
public:
    IntensityStereo(const FrameHeader& header, const ChannelScaleFactors& scale, std::span<float, kGranuleLines> left,
                    std::span<float, kGranuleLines> right)
        : lsf_(header.Lsf), middleSide_((header.ModeExtension & 2u) != 0), row_(header.BandRow), scale_(scale),
          left_(left), right_(right)
    {
    }

    void Long(int firstBand, int endBand, int endLine)
    {
        const int last = LastNonZero(right_, LongBandStart(row_, firstBand), endLine);
        int firstIntensity = firstBand;
        while (firstIntensity < endBand && LongBandStart(row_, firstIntensity) <= last)
            ++firstIntensity;
        for (int b = firstBand; b < endBand; ++b) {
            const auto from = static_cast<std::size_t>(LongBandStart(row_, b));
            const auto to = static_cast<std::size_t>(LongBandStart(row_, b + 1));
            if (b < firstIntensity) {
                Plain(from, to);
            } else if (b < kLongBands - 1) {
                Band(from, to, scale_.LongScale[static_cast<std::size_t>(b)], scale_.LongIllegal[static_cast<std::size_t>(b)]);
            } else if (b - 1 >= firstIntensity) { // the top band takes the position of the band below
                Band(from, to, scale_.LongScale[static_cast<std::size_t>(b - 1)], scale_.LongIllegal[static_cast<std::size_t>(b - 1)]);
            } else {
                Default(from, to);
            }
        }
    }

    // Short bands from firstBand on, each window on its own. True when no window has a
    // non-zero right-channel line there.
    bool Short(int firstBand)
    {
        bool allZero = true;
        for (int w = 0; w < 3; ++w) {
            int firstIntensity = firstBand;
            for (int b = 12; b >= firstBand; --b) {
                const auto [from, to] = ShortLines(b, w);
                if (LastNonZero(right_, static_cast<int>(from), static_cast<int>(to)) >= static_cast<int>(from)) {
                    firstIntensity = b + 1;
                    allZero = false;
                    break;
                }
            }
            const auto window = static_cast<std::size_t>(w);
            for (int b = firstBand; b < 13; ++b) {
                const auto [from, to] = ShortLines(b, w);
                if (b < firstIntensity)
                    Plain(from, to);
                else if (b < 12)
                    Band(from, to, scale_.ShortScale[window][static_cast<std::size_t>(b)],
                         scale_.ShortIllegal[static_cast<std::size_t>(b)]);
                else if (b - 1 >= firstIntensity) // the top band takes the position of the band below
                    Band(from, to, scale_.ShortScale[window][11], scale_.ShortIllegal[11]);
                else
                    Default(from, to);
            }
        }
        return allZero;
    }

    void PlainLong(int endBand) { Plain(0, static_cast<std::size_t>(LongBandStart(row_, endBand))); }

private:
    // Lines of short band b in window w, before reordering: the windows one after the other.
    std::pair<std::size_t, std::size_t> ShortLines(int b, int w) const
    {
        const int start = ShortBandStart(row_, b);
        const int width = ShortBandStart(row_, b + 1) - start;
        const auto from = static_cast<std::size_t>(3 * start + w * width);
        return {from, from + static_cast<std::size_t>(width)};
    }

    void Plain(std::size_t from, std::size_t to)
    {
        if (middleSide_)
            MiddleSide(left_, right_, from, to);
    }

    void Band(std::size_t from, std::size_t to, int position, int illegal)
    {
        if (lsf_ ? position == illegal : position >= kMpeg1IllegalPosition)
            Plain(from, to);
        else
            Scale(from, to, lsf_ ? kLsfIntensity[scale_.IntensityScale & 1u][static_cast<std::size_t>(position & 31)]
                                 : kMpeg1Intensity[static_cast<std::size_t>(position)]);
    }

    void Default(std::size_t from, std::size_t to)
    {
        Scale(from, to, lsf_ ? kLsfIntensity[scale_.IntensityScale & 1u][kLsfDefaultPosition]
                             : kMpeg1Intensity[kMpeg1DefaultPosition]);
    }

    void Scale(std::size_t from, std::size_t to, Gains gains)
    {
        for (std::size_t i = from; i < to; ++i) {
            const float x = left_[i];
            left_[i] = x * gains[0];
            right_[i] = x * gains[1];
        }
    }

    bool lsf_;
    bool middleSide_;
    int row_;
    const ChannelScaleFactors& scale_;
    std::span<float, kGranuleLines> left_;
    std::span<float, kGranuleLines> right_;
};

void ReorderBand(int start, int width, std::span<const float, kGranuleLines> src, std::span<float, kGranuleLines> dst)
{
    const auto base = static_cast<std::size_t>(3 * start);
    const auto w = static_cast<std::size_t>(width);
    for (std::size_t k = 0; k < w; ++k)
        for (std::size_t window = 0; window < 3; ++window)
            dst[base + 3 * k + window] = src[base + window * w + k];
}

} // namespace

void StereoProcess(const FrameHeader& header, const ChannelSideInfo& rightSide, const ChannelScaleFactors& rightScale,
                   std::span<float, kGranuleLines> left, std::span<float, kGranuleLines> right)
{
    if (header.ChannelMode != 1)
        return;
    if (!(header.ModeExtension & 1u)) {
        if (header.ModeExtension & 2u)
            MiddleSide(left, right, 0, left.size());
        return;
    }
    IntensityStereo stereo(header, rightScale, left, right);
    if (!rightSide.IsShort()) {
        stereo.Long(0, kLongBands, kGranuleLines);
    } else if (!rightSide.MixedBlock) {
        stereo.Short(0);
    } else {
        // The long part of a mixed block is intensity-coded only when the short part is.
        const int longBands = MixedLongBands(header.BandRow);
        if (stereo.Short(3))
            stereo.Long(0, longBands, LongBandStart(header.BandRow, longBands));
        else
            stereo.PlainLong(longBands);
    }
}

void ReorderShort(const ChannelSideInfo& side, int bandRow, std::span<const float, kGranuleLines> src,
                  std::span<float, kGranuleLines> dst)
{
    int first = 0;
    if (side.MixedBlock) {
        std::copy_n(src.begin(), 3 * ShortBandStart(bandRow, 3), dst.begin());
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

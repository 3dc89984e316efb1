// Reads the Layer III side information and the scale factors of a granule.
#include "SideInfo.h"

#include "Tables.h"

#include <array>

namespace layer3 {
namespace {

// ISO/IEC 11172-3 scalefac_compress: the bit counts slen1 and slen2
inline constexpr std::array<std::uint8_t, 16> kSlen1{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
// kSlen1 and kSlen2 are indexed together by the low 4 bits of scalefac_compress: a value of 11
// gives slen1 = 3 and slen2 = 1.
inline constexpr std::array<std::uint8_t, 16> kSlen2{0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};

template <typename T> T Field(BitReader& bits, unsigned n)
{
    return static_cast<T>(bits.GetBits(n));
}

// Fields are read in bitstream order. The MPEG-1 form takes 12+9+8+4+1+22+1+1+1 = 59 bits, and the
// LSF form takes 12+9+8+9+1+22+1+1 = 63 bits. Both branches of window switching read 22 bits,
// which matches SideInfoBits and LsfSideInfoBits.
bool ReadChannelSideInfo(BitReader& bits, bool lsf, ChannelSideInfo& side)
{
    side.Part23Length = Field<std::uint16_t>(bits, 12);
    side.BigValues = Field<std::uint16_t>(bits, 9);
    side.GlobalGain = Field<std::uint8_t>(bits, 8);
    side.ScalefacCompress = Field<std::uint16_t>(bits, lsf ? 9 : 4);
    side.WindowSwitching = Field<std::uint8_t>(bits, 1);
    if (side.WindowSwitching) {
        // Window switching sends only two table selects plus three subblock gains, so region 2's
        // table is set to 0.
        side.BlockType = Field<std::uint8_t>(bits, 2);
        side.MixedBlock = Field<std::uint8_t>(bits, 1);
        side.TableSelect[0] = Field<std::uint8_t>(bits, 5);
        side.TableSelect[1] = Field<std::uint8_t>(bits, 5);
        side.TableSelect[2] = 0;
        for (auto& gain : side.SubblockGain)
            gain = Field<std::uint8_t>(bits, 3);
        // This returns false after the subblock gains, leaving preflag, scalefac_scale and count1
        // unread.
        if (side.BlockType == 0)
            return false;
        // Window-switched region counts are fixed rather than read: 8 and 12 for pure short
        // blocks, 7 and 13 for any other block type.
        const bool pureShort = side.BlockType == 2 && side.MixedBlock == 0;
        side.Region0Count = pureShort ? 8 : 7;
        side.Region1Count = pureShort ? 12 : 13;
    } else {
        for (auto& table : side.TableSelect)
            table = Field<std::uint8_t>(bits, 5);
        side.Region0Count = Field<std::uint8_t>(bits, 4);
        side.Region1Count = Field<std::uint8_t>(bits, 3);
        side.BlockType = 0;
        side.MixedBlock = 0;
        side.SubblockGain = {};
    }
    // LSF streams have no preflag bit; ReadLsfSideInfo fills preflag afterwards from
    // scalefac_compress.
    side.Preflag = lsf ? 0 : Field<std::uint8_t>(bits, 1);
    side.ScalefacScale = bits.GetBits(1);
    side.Count1TableSelect = Field<std::uint8_t>(bits, 1);
    return true;
}

// Reads band by band, each band giving its three windows in order, width bits each.
void ReadShortScales(BitReader& bits, int firstBand, int lastBand, unsigned width, ChannelScaleFactors& scale)
{
    for (int b = firstBand; b <= lastBand; ++b)
        for (auto& window : scale.ShortScale)
            window[static_cast<std::size_t>(b)] = Field<std::int16_t>(bits, width);
}

} // namespace

bool ReadSideInfo(BitReader& bits, int channels, int gr, GranuleSideInfo& out)
{
    // The scfsi bits of every channel come before the first channel's side information, four flags
    // per channel, and only in granule 1.
    if (gr == 1)
        for (int ch = 0; ch < channels; ++ch)
            for (auto& flag : out.Scfsi[static_cast<std::size_t>(ch)])
                flag = Field<std::uint8_t>(bits, 1);
    // Reading stops at the first channel that fails, so later channels stay unread.
    for (int ch = 0; ch < channels; ++ch)
        if (!ReadChannelSideInfo(bits, false, out.Channel[static_cast<std::size_t>(ch)]))
            return false;
    return true;
}

bool ReadLsfSideInfo(BitReader& bits, int channels, bool intensityFrame, GranuleSideInfo& out)
{
    // LSF has no scale factor reuse, so every scfsi flag is cleared.
    out.Scfsi = {};
    for (int ch = 0; ch < channels; ++ch) {
        auto& side = out.Channel[static_cast<std::size_t>(ch)];
        if (!ReadChannelSideInfo(bits, true, side))
            return false;
        side.Preflag = LsfScalefacLayout(side.ScalefacCompress, intensityFrame && ch == 1).Preflag;
    }
    return true;
}

LsfLayout LsfScalefacLayout(unsigned sfc, bool intensityRight) noexcept
{
    LsfLayout layout;
    const auto slen = [&layout](unsigned a, unsigned b, unsigned c, unsigned d) {
        layout.Slen = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(c),
                       static_cast<std::uint8_t>(d)};
    };
    // Only 9 bits are meaningful. Example: 300 gives 300 >> 4 = 18, which yields slen 18/5 = 3,
    // 18%5 = 3, (300%16) >> 2 = 3, 300%4 = 0 with table 0.
    sfc &= 511u;
    if (!intensityRight) {
        if (sfc < 400) {
            slen((sfc >> 4) / 5, (sfc >> 4) % 5, (sfc % 16) >> 2, sfc % 4);
            layout.Table = 0;
        } else if (sfc < 500) {
            // Example: 420 gives s = 20 and s >> 2 = 5, so slen is 1, 0, 0, 0 with table 1.
            const unsigned s = sfc - 400;
            slen((s >> 2) / 5, (s >> 2) % 5, s % 4, 0);
            layout.Table = 1;
        } else {
            const unsigned s = sfc - 500;
            slen(s / 3, s % 3, 0, 0);
            layout.Table = 2;
            layout.Preflag = true;
        }
        return layout;
    }
    // For the intensity variant, bit 0 is the intensity scale and the remaining 8 bits choose the
    // layout. Example: i = 100 gives slen 100/36 = 2, 28/6 = 4, 28%6 = 4 with table 3.
    layout.IntensityScale = static_cast<std::uint8_t>(sfc & 1u);
    const unsigned i = sfc >> 1;
    if (i < 180) {
        slen(i / 36, (i % 36) / 6, (i % 36) % 6, 0);
        layout.Table = 3;
    } else if (i < 244) {
        const unsigned s = i - 180;
        slen((s % 64) >> 4, (s % 16) >> 2, s % 4, 0);
        layout.Table = 4;
    } else {
        // Since i is at most 255, s is at most 11, so slen1 is at most 3 and slen2 at most 2.
        const unsigned s = i - 244;
        slen(s / 3, s % 3, 0, 0);
        layout.Table = 5;
    }
    return layout;
}

void ReadLsfScaleFactors(BitReader& bits, const ChannelSideInfo& side, bool intensityRight,
                         ChannelScaleFactors& scale)
{
    const LsfLayout layout = LsfScalefacLayout(side.ScalefacCompress, intensityRight);
    // kind selects the kNrOfSfb column: 0 for long blocks, 1 for pure short blocks, 2 for mixed
    // blocks.
    const std::size_t kind = !side.IsShort() ? 0 : side.MixedBlock ? 2 : 1;
    const auto& counts = kNrOfSfb[layout.Table][kind];
    // n counts the scale factors in reading order; mixed blocks read 6 long bands first.
    const int longCount = kind == 0 ? 21 : kind == 2 ? 6 : 0;
    const int firstShort = kind == 2 ? 3 : 0;
    int n = 0;
    for (std::size_t p = 0; p < 4; ++p) {
        const unsigned width = layout.Slen[p];
        // The illegal value is the partition's largest code, so width 3 gives 7 and width 0 gives
        // 0. It is stored for every channel, not only intensity ones.
        const auto illegal = static_cast<std::uint8_t>((1u << width) - 1);
        for (int k = 0; k < counts[p]; ++k, ++n) {
            const auto value = Field<std::int16_t>(bits, width);
            if (n < longCount) {
                scale.LongScale[static_cast<std::size_t>(n)] = value;
                scale.LongIllegal[static_cast<std::size_t>(n)] = illegal;
            } else {
                const int s = n - longCount;
                const auto band = static_cast<std::size_t>(firstShort + s / 3);
                scale.ShortScale[static_cast<std::size_t>(s % 3)][band] = value;
                scale.ShortIllegal[band] = illegal;
            }
        }
    }
    // No scale factor is sent for long bands 21 and 22 or for short band 12, so they are zeroed.
    scale.LongScale[21] = 0;
    scale.LongScale[22] = 0;
    for (auto& window : scale.ShortScale)
        window[12] = 0;
    scale.IntensityScale = layout.IntensityScale;
}

void ReadScaleFactors(BitReader& bits, const ChannelSideInfo& side, const ScfsiFlags& scfsi, int gr,
                      ChannelScaleFactors& scale)
{
    // Only the low 4 bits index the slen tables.
    const unsigned slen1 = kSlen1[side.ScalefacCompress & 15u];
    const unsigned slen2 = kSlen2[side.ScalefacCompress & 15u];

    if (side.IsShort()) {
        // Mixed blocks read 8 long bands, then short bands 3 to 5 with slen1; pure short blocks
        // read bands 0 to 5 with slen1. Both then read bands 6 to 11 with slen2.
        if (side.MixedBlock) {
            for (int b = 0; b < 8; ++b)
                scale.LongScale[static_cast<std::size_t>(b)] = Field<std::int16_t>(bits, slen1);
            ReadShortScales(bits, 3, 5, slen1, scale);
        } else {
            ReadShortScales(bits, 0, 5, slen1, scale);
        }
        ReadShortScales(bits, 6, 11, slen2, scale);
        for (auto& window : scale.ShortScale)
            window[12] = 0;
        return;
    }

    // Long blocks: four groups of bands, each reused from granule 0 when scfsi says so.
    constexpr std::array<int, 5> kGroupStart{0, 6, 11, 16, 21};
    // The groups cover bands 0–5, 6–10, 11–15 and 16–20. A group skipped by scfsi consumes no bits
    // and keeps its earlier values in scale. Groups 0 and 1 use slen1, groups 2 and 3 use slen2.
    for (std::size_t group = 0; group < 4; ++group) {
        if (gr == 1 && scfsi[group])
            continue;
        const unsigned width = group < 2 ? slen1 : slen2;
        for (int b = kGroupStart[group]; b < kGroupStart[group + 1]; ++b)
            scale.LongScale[static_cast<std::size_t>(b)] = Field<std::int16_t>(bits, width);
    }
    scale.LongScale[21] = 0;
    scale.LongScale[22] = 0;
}

} // namespace layer3

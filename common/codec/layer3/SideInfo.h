// Layer III side information and scale factors of one granule: MPEG-1 (ISO/IEC 11172-3) and
// the lower sample rates of MPEG-2 and MPEG 2.5 (ISO/IEC 13818-3).
#pragma once

#include "BitReader.h"
#include "GranuleInfo.h"

#include <array>

namespace layer3 {

// Side information bits of an MPEG-1 granule after its index bit: scfsi (granule 1 only)
// and 59 bits per channel.
constexpr std::size_t SideInfoBits(int channels, int gr) noexcept
{
    return static_cast<std::size_t>(channels) * (gr == 1 ? 4u + 59u : 59u);
}

// Side information bits of an MPEG-2/2.5 granule after its index bit: 63 per channel.
constexpr std::size_t LsfSideInfoBits(int channels) noexcept
{
    return static_cast<std::size_t>(channels) * 63u;
}

// Reads the MPEG-1 side information of granule gr for every channel of the frame.
// False when a channel has window switching with the reserved block type 0: the granule
// cannot be sized or decoded.
bool ReadSideInfo(BitReader& bits, int channels, int gr, GranuleSideInfo& out);

// Reads the side information of an MPEG-2/2.5 granule (no scfsi, a 9-bit scalefac_compress,
// no preflag bit) for every channel. Preflag follows from scalefac_compress; with
// `intensityFrame` (joint stereo with intensity) channel 1 takes the intensity-stereo variant,
// which never sets it.
bool ReadLsfSideInfo(BitReader& bits, int channels, bool intensityFrame, GranuleSideInfo& out);

// The scale factor layout that an MPEG-2/2.5 scalefac_compress gives: the bit count of each of
// the four partitions, the row of the partition table and preflag.
struct LsfLayout {
    std::array<std::uint8_t, 4> Slen{};
    std::uint8_t Table = 0;
    bool Preflag = false;
    std::uint8_t IntensityScale = 0;
};
LsfLayout LsfScalefacLayout(unsigned scalefacCompress, bool intensityRight) noexcept;

// Reads one channel's MPEG-2/2.5 scale factors, partition by partition. For the right channel
// of an intensity-stereo frame it also notes each band's illegal intensity position.
void ReadLsfScaleFactors(BitReader& bits, const ChannelSideInfo& side, bool intensityRight,
                         ChannelScaleFactors& scale);

// Reads one channel's MPEG-1 scale factors. Long-block groups flagged in scfsi of granule 1
// keep the values that the channel's previous granule left in `scale`.
void ReadScaleFactors(BitReader& bits, const ChannelSideInfo& side, const ScfsiFlags& scfsi, int gr,
                      ChannelScaleFactors& scale);

} // namespace layer3

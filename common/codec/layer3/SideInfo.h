// Layer III side information and MPEG-1 scale factors of one granule (ISO/IEC 11172-3).
#pragma once

#include "BitReader.h"
#include "GranuleInfo.h"

namespace layer3 {

// Side information bits of an MPEG-1 granule after its index bit: scfsi (granule 1 only)
// and 59 bits per channel.
constexpr std::size_t SideInfoBits(int channels, int gr) noexcept
{
    return static_cast<std::size_t>(channels) * (gr == 1 ? 4u + 59u : 59u);
}

// Reads the MPEG-1 side information of granule gr for every channel of the frame.
// False when a channel has window switching with the reserved block type 0: the granule
// cannot be sized or decoded.
bool ReadSideInfo(BitReader& bits, int channels, int gr, GranuleSideInfo& out);

// Reads one channel's MPEG-1 scale factors. Long-block groups flagged in scfsi of granule 1
// keep the values that the channel's previous granule left in `scale`.
void ReadScaleFactors(BitReader& bits, const ChannelSideInfo& side, const ScfsiFlags& scfsi, int gr,
                      ChannelScaleFactors& scale);

} // namespace layer3

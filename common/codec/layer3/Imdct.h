// The hybrid filterbank's IMDCT (ISO/IEC 11172-3 Layer III): long and short transforms with
// their windows, overlap-add with the previous granule and the frequency inversion.
#pragma once

#include "GranuleInfo.h"

#include <span>

namespace layer3 {

// Windowed 36-point IMDCT of one subband's 18 lines with the window of blockType (0, 1, 3).
void LongImdct(std::span<const float, kSubbandLines> lines, int blockType, std::span<float, 36> z);

// The three windowed 12-point IMDCTs of a reordered short subband (line k of window w at
// 3k + w), overlapped into z; z[0..5] and z[30..35] are 0.
void ShortImdct(std::span<const float, kSubbandLines> lines, std::span<float, 36> z);

// Transforms a channel's 576 alias-reduced lines into 18 time slots of 32 subband samples
// (subband sb at time t in out[32 t + sb]), using and updating the channel's overlap.
void Imdct(const ChannelSideInfo& side, std::span<const float, kGranuleLines> lines,
           std::span<float, kGranuleLines> overlap, std::span<float, kGranuleLines> out);

} // namespace layer3

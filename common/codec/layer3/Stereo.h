// The steps between requantisation and the IMDCT (ISO/IEC 11172-3 Layer III, ISO/IEC 13818-3 for
// the lower rates' intensity stereo): joint stereo, the reordering of short-block lines and the alias reduction butterflies.
#pragma once

#include "GranuleInfo.h"

#include <span>

namespace layer3 {

// Joint stereo of a two-channel granule, before any reordering. Intensity stereo (MPEG-1
// positions, or the lower rates' intensity_scale powers with their illegal positions) codes the
// bands above the right channel's last non-zero band, in long blocks, in each window of short
// blocks, and in the long part of mixed blocks only above a silent short part; middle/side,
// when its bit is set, takes the other bands.
void StereoProcess(const FrameHeader& header, const ChannelSideInfo& rightSide, const ChannelScaleFactors& rightScale,
                   std::span<float, kGranuleLines> left, std::span<float, kGranuleLines> right);

// Short bands from window-by-window to line-by-line order (the three windows interleaved);
// the long part of a mixed block is copied unchanged.
void ReorderShort(const ChannelSideInfo& side, int bandRow, std::span<const float, kGranuleLines> src,
                  std::span<float, kGranuleLines> dst);

void AntiAlias(const ChannelSideInfo& side, std::span<float, kGranuleLines> lines);

} // namespace layer3

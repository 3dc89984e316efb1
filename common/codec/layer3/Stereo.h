// The steps between requantisation and the IMDCT (ISO/IEC 11172-3 Layer III): middle/side
// stereo, the reordering of short-block lines and the alias reduction butterflies.
#pragma once

#include "GranuleInfo.h"

#include <span>

namespace layer3 {

// Joint stereo of a two-channel granule; raises the unsupported-stream failure for
// intensity stereo.
void StereoProcess(const FrameHeader& header, std::span<float, kGranuleLines> left,
                   std::span<float, kGranuleLines> right);

// Short bands from window-by-window to line-by-line order (the three windows interleaved);
// the long part of a mixed block is copied unchanged.
void ReorderShort(const ChannelSideInfo& side, int bandRow, std::span<const float, kGranuleLines> src,
                  std::span<float, kGranuleLines> dst);

void AntiAlias(const ChannelSideInfo& side, std::span<float, kGranuleLines> lines);

} // namespace layer3

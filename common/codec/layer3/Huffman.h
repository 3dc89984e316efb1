// Huffman decoding of a channel's spectrum and its requantisation by the global gain, the
// scale factors and the subblock gains (ISO/IEC 11172-3 Layer III).
#pragma once

#include "BitReader.h"
#include "GranuleInfo.h"

#include <span>

namespace layer3 {

// Fills all 576 lines from the Huffman data that runs from the reader's position to the bit
// position `end`, with the global gain and the 4/3 power law applied. The reader ends at `end`.
void DecodeSpectrum(BitReader& bits, const ChannelSideInfo& side, int bandRow, std::size_t end,
                    std::span<float, kGranuleLines> lines);

// Scales the lines by the scale factors (with pretab) and the subblock gains.
void Requantize(const ChannelSideInfo& side, const ChannelScaleFactors& scale, int bandRow,
                std::span<float, kGranuleLines> lines);

} // namespace layer3

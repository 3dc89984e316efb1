// The encoder's code arithmetic shared by its search stages: the code below a wanted value, and
// the packing of 4-bit codes into a frame's bytes.
#pragma once

#include "codec/eaxa/XaPredictor.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace eaxa {

// The 28 codes of an ADPCM frame, two to a byte, the first in the high half.
using PackedCodes = std::array<std::uint8_t, kAdpcmFrameBytes - 1>;

// The code whose decoded value is the largest not above x, clamped to the code range: that code or
// the next one up gives the decoded value nearest x.
inline std::int32_t CodeBelow(std::int32_t x, std::int32_t h1, std::int32_t h2, XACoefficients k, int shift)
{
    const std::int32_t prediction = h1 * k.K1 + h2 * k.K2;
    const std::int32_t code = ((x * 256) + 128 - prediction) >> (20 - shift);
    return std::clamp(code, -8, 7);
}

// Puts code i of a frame in its place; the codes must be put in order.
inline void PutCode(PackedCodes& packed, int i, std::int32_t code)
{
    const auto nibble = static_cast<std::uint8_t>(code & 0x0F);
    std::uint8_t& byte = packed[static_cast<std::size_t>(i / 2)];
    byte = (i & 1) == 0 ? static_cast<std::uint8_t>(nibble << 4) : static_cast<std::uint8_t>(byte | nibble);
}

// Two codes as one byte, the first in the high half.
inline std::uint8_t PackedPairOfCodes(std::int32_t first, std::int32_t second)
{
    return static_cast<std::uint8_t>((first & 0x0F) << 4 | (second & 0x0F));
}

} // namespace eaxa

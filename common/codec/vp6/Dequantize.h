// Dequantization: the factors a frame's quantizer index (0-63) gives the DC and the AC
// coefficients. Tokens multiply AC levels as they are read; the DC is multiplied once its
// prediction has been added (DcPrediction).
#pragma once

#include <array>
#include <cstdint>

namespace vp6 {

// The format's AC quantizer steps, by quantizer index.
inline constexpr std::array<std::uint8_t, 64> kAcQuantizer{
    94, 92, 90, 88, 86, 82, 78, 74, 70, 66, 62, 58, 54, 53, 52, 51,
    50, 49, 48, 47, 46, 45, 44, 43, 42, 40, 39, 37, 36, 35, 34, 33,
    32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
    16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,
};

// The format's DC quantizer steps, by quantizer index.
inline constexpr std::array<std::uint8_t, 64> kDcQuantizer{
    47, 47, 47, 47, 45, 43, 43, 43, 43, 43, 42, 41, 41, 40, 40, 40,
    40, 35, 35, 35, 35, 33, 33, 33, 33, 32, 32, 32, 27, 27, 26, 26,
    25, 25, 24, 24, 23, 23, 19, 19, 19, 19, 18, 18, 17, 16, 16, 16,
    16, 16, 15, 11, 11, 11, 10, 10, 9,  8,  7,  5,  3,  3,  2,  2,
};

struct Dequantizer {
    int Dc = 0;
    int Ac = 0;
};

// The steps scaled by 4, the transform's input scale.
constexpr Dequantizer DequantizerFor(int quantizer) noexcept
{
    const auto q = static_cast<std::size_t>(quantizer & 63);
    return {kDcQuantizer[q] * 4, kAcQuantizer[q] * 4};
}

} // namespace vp6

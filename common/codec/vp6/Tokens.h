// The DCT tokens of one 8x8 block, range-coded: a DC token with its neighbour context, then AC
// tokens and zero runs in the model's scan order until an end of block. Gives the block's
// coefficients in raster order (row by row, the DC first), the AC ones already dequantized.
#pragma once

#include "codec/vp6/Models.h"

#include <array>
#include <cstdint>
#include <span>

namespace vp6 {

// Raster position (row x 8 + column) of each zigzag position.
inline constexpr std::array<std::uint8_t, 64> kZigzag = [] {
    std::array<std::uint8_t, 64> z{};
    int row = 0;
    int col = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        z[i] = static_cast<std::uint8_t>(row * 8 + col);
        if ((row + col) % 2 == 0) { // moving up and to the right
            if (col == 7)
                ++row;
            else if (row == 0)
                ++col;
            else
                --row, ++col;
        } else { // moving down and to the left
            if (row == 7)
                ++col;
            else if (col == 0)
                ++row;
            else
                ++row, --col;
        }
    }
    return z;
}();

// Which band of AC probabilities each coded index reads with.
inline constexpr std::array<std::uint8_t, 64> kAcBands{
    0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
};

using Coefficients = std::array<std::int16_t, 64>;

// Reads one block's tokens into block (which the caller has cleared). plane: 0 luma, 1 chroma;
// dcContext: how many of the left and upper neighbours had a nonzero DC token (0-2). Returns
// the coded index the block ended at (1-64), which selects its transform (Idct.h).
int ReadBlockTokens(RangeDecoder& rc, const CoefficientModel& model, int plane, int dcContext, int acStep,
                    Coefficients& block) noexcept;

} // namespace vp6

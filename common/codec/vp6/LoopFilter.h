// The deblocking of prediction blocks: where a motion-compensated block straddles an 8x8 block
// edge of its reference, the two pixels on each side of that edge are smoothed before the block
// is interpolated, by at most a limit that falls with the quantizer. Only streams whose inter
// frames turn it on use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vp6 {

// The smoothing limit by quantizer index.
inline constexpr std::array<std::uint8_t, 64> kDeblockLimits{
    14, 14, 13, 13, 12, 12, 10, 10, 10, 10, 8, 8, 8, 8, 8, 8,
    8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8, 8, 8, 8, 8, 8,
    8,  8,  8,  8,  7,  7,  7,  7,  7,  7,  6, 6, 6, 6, 6, 6,
    5,  5,  5,  5,  4,  4,  4,  4,  4,  4,  4, 3, 3, 3, 3, 2,
};

// Filters the 12x12 block at block (the prediction's source from two pixels above and to the
// left of the vector's whole-pixel position, truncated towards zero): the reference's vertical
// edge at column 10 - (dx & 7) when dx & 7 is not 0, then its horizontal edge at row 10 - (dy & 7).
void DeblockPredictionSource(std::uint8_t* block, std::ptrdiff_t stride, int dx, int dy, int limit) noexcept;

} // namespace vp6

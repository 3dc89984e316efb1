// The format's 8x8 inverse DCT, in 16.16 fixed point with the rounding of the reference decoder,
// and the three ways a block is reconstructed: the full transform, the transform of the upper
// left 4x4 coefficients alone, and a DC added as a constant. Which one a block takes follows from
// its selector (CoefficientModel::IdctSelector at the index its tokens ended at), so an encoder
// that reconstructs through Reconstruct* gets the decoder's pixels exactly.
#pragma once

#include "codec/vp6/Tokens.h"

#include <cstddef>
#include <cstdint>

namespace vp6 {

// Coefficients in raster order, already dequantized. dst is the block's top left pixel.
// Put writes the transform plus 128; Add adds it to what dst holds. Both clamp to 0..255.
void IdctPut(const Coefficients& block, std::uint8_t* dst, std::ptrdiff_t stride) noexcept;
void IdctAdd(const Coefficients& block, std::uint8_t* dst, std::ptrdiff_t stride) noexcept;
// The same, of the upper left 4x4 coefficients only (the others are not looked at).
void IdctPutLow(const Coefficients& block, std::uint8_t* dst, std::ptrdiff_t stride) noexcept;
void IdctAddLow(const Coefficients& block, std::uint8_t* dst, std::ptrdiff_t stride) noexcept;
// Adds (DC + 15) / 32, rounded down, to every pixel; the other coefficients are not looked at.
void DcAdd(const Coefficients& block, std::uint8_t* dst, std::ptrdiff_t stride) noexcept;

// An intra block: the full transform, or the 4x4 one where the selector is 2..10.
void ReconstructIntra(const Coefficients& block, int selector, std::uint8_t* dst, std::ptrdiff_t stride) noexcept;
// An inter block's residual onto its prediction: the full transform above 10, the 4x4 one from
// 2, DcAdd below.
void ReconstructInter(const Coefficients& block, int selector, std::uint8_t* dst, std::ptrdiff_t stride) noexcept;

} // namespace vp6

// A macroblock's pixels from its mode, vectors and coefficients: intra blocks transformed as they
// are; inter blocks predicted from their reference (a plain copy without a vector, motion
// compensation with one) with the transformed residual added.
#pragma once

#include "codec/vp6/MacroblockModes.h"
#include "codec/vp6/MotionCompensation.h"
#include "codec/vp6/MotionVectors.h"
#include "codec/vp6/Picture.h"
#include "codec/vp6/Tokens.h"

#include <array>

namespace vp6 {

// The six blocks of a macroblock (0-3 luma, 4 U, 5 V): dequantized coefficients, the DC with
// its prediction added (DcPredictor::PredictMacroblock), and each block's transform selector.
struct MacroblockResidual {
    std::array<Coefficients, 6> Blocks{};
    std::array<int, 6> Selectors{};
};

// Writes the macroblock at row, col of current. reference is the picture the mode predicts
// from (ignored for intra macroblocks, which need none).
void ReconstructMacroblock(Picture& current, const Picture* reference, int row, int col, MbMode mode,
                           const BlockVectors& vectors, const MacroblockResidual& residual,
                           const PredictionSettings& settings) noexcept;

} // namespace vp6

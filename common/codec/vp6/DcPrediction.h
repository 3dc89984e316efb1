// DC prediction: a block's coded DC is the difference to a prediction from its left and upper
// neighbours (the mean of those that predict from the same reference, rounded towards zero),
// or, without such a neighbour, from the last block of that plane and reference. The same
// neighbours give the DC token's context: how many of them had a nonzero DC token.
#pragma once

#include "codec/vp6/MacroblockModes.h"
#include "codec/vp6/Tokens.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vp6 {

class DcPredictor {
public:
    // Room for a picture this many macroblocks wide; allocates only when it grows.
    void Resize(int mbCols);
    // Before a frame's first macroblock, and before each row's.
    void StartFrame() noexcept;
    void StartRow() noexcept;

    // Blocks are numbered as in a macroblock: 0-3 luma (top left, top right, bottom left, bottom
    // right), 4 U, 5 V.
    int TokenContext(int col, int block) const noexcept;
    void SetTokenNonZero(int col, int block, bool nonZero) noexcept;

    // Adds the prediction to the coded DC of the block at macroblock column col that predicts
    // from reference, remembers the result for the blocks after it and returns it (still in
    // quantizer steps; 16-bit as the format keeps it).
    std::int16_t Predict(int col, int block, Reference reference, std::int16_t codedDc) noexcept;

    // Predict for the six blocks of a macroblock in order, then dequantizes the DCs by dcStep.
    void PredictMacroblock(int col, Reference reference, std::array<Coefficients, 6>& blocks, int dcStep) noexcept;

private:
    struct Neighbour {
        Reference From = Reference::None;
        std::int16_t Dc = 0;
        bool TokenNonZero = false;
    };
    std::size_t AboveSlot(int col, int block) const noexcept;
    static std::size_t LeftSlot(int block) noexcept;

    std::vector<Neighbour> above_;       // two luma per macroblock column, then U, then V
    std::array<Neighbour, 4> left_{};    // luma top row, luma bottom row, U, V
    std::array<std::array<std::int16_t, 3>, 3> last_{}; // [Y, U, V][reference]
    int mbCols_ = 0;
};

} // namespace vp6

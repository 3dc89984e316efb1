// DC prediction and the DC token context.
#include "codec/vp6/DcPrediction.h"

namespace vp6 {

void DcPredictor::Resize(int mbCols)
{
    mbCols_ = mbCols;
    // above_ keeps four entries per macroblock column: the two top luma slots of every column
    // first, then the U slots, then the V slots, as AboveSlot indexes them.
    above_.resize(static_cast<std::size_t>(4 * mbCols));
}

void DcPredictor::StartFrame() noexcept
{
    // Each neighbour goes back to From = Reference::None, so a block in the top row finds no above
    // neighbour that matches its reference unless an earlier block wrote one.
    for (auto& n : above_)
        n = {};
    for (auto& plane : last_)
        plane = {};
    // Intra chroma without a neighbour predicts mid grey.
    last_[1][static_cast<std::size_t>(Reference::Current)] = 128;
    // Planes 1 and 2 are U and V. Only the Current reference starts at 128; every other plane and
    // reference starts at 0.
    last_[2][static_cast<std::size_t>(Reference::Current)] = 128;
}

void DcPredictor::StartRow() noexcept
{
    // Left neighbours are only valid inside one row, so the first macroblock of each row sees
    // none.
    left_.fill({});
}

std::size_t DcPredictor::AboveSlot(int col, int block) const noexcept
{
    // With mbCols 10 and col 3, block 1 gives slot 7, block 3 also gives 7, block 4 gives 23 and
    // block 5 gives 33. Blocks 2 and 3 share slots with 0 and 1, so they read what the top row of
    // the same macroblock just stored.
    const int slot = block < 4 ? 2 * col + (block & 1) : (block - 2) * mbCols_ + col;
    return static_cast<std::size_t>(slot);
}

std::size_t DcPredictor::LeftSlot(int block) noexcept
{
    // Blocks 0 and 1 map to slot 0, blocks 2 and 3 to slot 1, and U and V to slots 2 and 3. Block
    // 1 therefore reads block 0 as its left neighbour.
    return block < 4 ? static_cast<std::size_t>(block >> 1) : static_cast<std::size_t>(block - 2);
}

int DcPredictor::TokenContext(int col, int block) const noexcept
{
    // The result is 0, 1 or 2.
    return static_cast<int>(left_[LeftSlot(block)].TokenNonZero) + static_cast<int>(above_[AboveSlot(col, block)].TokenNonZero);
}

void DcPredictor::SetTokenNonZero(int col, int block, bool nonZero) noexcept
{
    left_[LeftSlot(block)].TokenNonZero = nonZero;
    above_[AboveSlot(col, block)].TokenNonZero = nonZero;
}

std::int16_t DcPredictor::Predict(int col, int block, Reference reference, std::int16_t codedDc) noexcept
{
    Neighbour& left = left_[LeftSlot(block)];
    Neighbour& above = above_[AboveSlot(col, block)];
    const std::size_t plane = block < 4 ? 0 : static_cast<std::size_t>(block - 3);
    const auto ref = static_cast<std::size_t>(reference);

    int count = 0;
    int sum = 0;
    if (left.From == reference) {
        sum += left.Dc;
        ++count;
    }
    if (above.From == reference) {
        sum += above.Dc;
        ++count;
    }
    // Integer division rounds towards zero: DCs of -3 and -4 give -7 / 2 = -3. A single matching
    // neighbour is taken as it is.
    const int prediction = count == 0 ? last_[plane][ref] : count == 2 ? sum / 2 : sum;
    const auto dc = static_cast<std::int16_t>(codedDc + prediction);
    last_[plane][ref] = dc;
    // Writing both slots makes this block the left neighbour of the next block in its row and the
    // above neighbour of the block below it.
    left.From = above.From = reference;
    left.Dc = above.Dc = dc;
    return dc;
}

void DcPredictor::PredictMacroblock(int col, Reference reference, std::array<Coefficients, 6>& blocks, int dcStep) noexcept
{
    for (int b = 0; b < 6; ++b) {
        std::int16_t& dc = blocks[static_cast<std::size_t>(b)][0];
        // Predict works on and stores quantizer steps, so the DC is multiplied by dcStep only
        // after prediction.
        dc = static_cast<std::int16_t>(Predict(col, b, reference, dc) * dcStep);
    }
}

} // namespace vp6

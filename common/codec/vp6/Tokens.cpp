// Range-coded DCT tokens.
#include "codec/vp6/Tokens.h"

namespace vp6 {

namespace {

// The category of a large level (0-5), read with probabilities 6-10 of a value model.
constexpr std::array<TreeBranch, 5> kCategoryTree{{
    {6, {1, 2}},
    {7, {Leaf(0), Leaf(1)}},
    {8, {3, 4}},
    {9, {Leaf(2), Leaf(3)}},
    {10, {Leaf(4), Leaf(5)}},
}};

// Each category's smallest level, the number of extra bits less one, and the probabilities of
// those bits (the bit of weight 2^i read with [i], the highest first).
constexpr std::array<int, 6> kCategoryBase{5, 7, 11, 19, 35, 67};
constexpr std::array<int, 6> kCategoryTopBit{0, 1, 2, 3, 4, 10};
constexpr std::array<std::array<std::uint8_t, 11>, 6> kCategoryBitProbs{{
    {159},
    {145, 165},
    {140, 148, 173},
    {135, 140, 155, 176},
    {130, 134, 141, 157, 180},
    {129, 130, 133, 140, 153, 177, 196, 230, 243, 254, 254},
}};

// Zero runs of 1-8, or 0 for a longer run (9 + 6 bits) read with probabilities 8-13.
constexpr std::array<TreeBranch, 8> kRunTree{{
    {0, {1, 4}},
    {1, {2, 3}},
    {2, {Leaf(1), Leaf(2)}},
    {3, {Leaf(3), Leaf(4)}},
    {4, {5, Leaf(0)}},
    {5, {6, 7}},
    {6, {Leaf(5), Leaf(6)}},
    {7, {Leaf(7), Leaf(8)}},
}};

// What the last token was: the probabilities of the next one depend on it.
enum TokenKind { kZero = 0, kOne = 1, kLarger = 2 };

} // namespace

int ReadBlockTokens(RangeDecoder& rc, const CoefficientModel& model, int plane, int dcContext, int acStep,
                    Coefficients& block) noexcept
{
    const auto p = static_cast<std::size_t>(plane);
    // Tokens are read with two lists: "kinds" for zero / one / larger / end, "values" for the
    // size of a larger level. The DC has a list of each, an AC token one list for both.
    const std::uint8_t* values = model.Dc[p].data();
    const std::uint8_t* kinds = model.DcContext[p][static_cast<std::size_t>(dcContext)].data();
    int kind = kOne;
    int index = 0;
    for (;;) {
        int run = 1;
        // After a zero run the next token is known to be a nonzero one.
        if ((index > 1 && kind == kZero) || rc.Read(kinds[0])) {
            int level = 1;
            kind = kOne;
            if (rc.Read(kinds[2])) {
                kind = kLarger;
                if (rc.Read(kinds[3])) {
                    const auto category = static_cast<std::size_t>(ReadTree(rc, kCategoryTree, values));
                    level = kCategoryBase[category];
                    for (int bit = kCategoryTopBit[category]; bit >= 0; --bit)
                        level += rc.Read(kCategoryBitProbs[category][static_cast<std::size_t>(bit)]) << bit;
                } else if (rc.Read(kinds[4])) {
                    level = 3 + rc.Read(values[5]);
                } else {
                    level = 2;
                }
            }
            if (rc.ReadFlag())
                level = -level;
            if (index > 0)
                level *= acStep;
            block[kZigzag[model.Scan[static_cast<std::size_t>(index)]]] = static_cast<std::int16_t>(level);
        } else {
            kind = kZero;
            if (index > 0) {
                if (!rc.Read(kinds[1]))
                    break; // end of block
                const auto& probs = model.Run[index >= 6 ? 1 : 0];
                run = ReadTree(rc, kRunTree, probs.data());
                if (run == 0) {
                    run = 9;
                    for (std::size_t bit = 0; bit < 6; ++bit)
                        run += rc.Read(probs[bit + 8]) << bit;
                }
            }
        }
        index += run;
        if (index >= 64)
            break;
        values = kinds = model.Ac[p][static_cast<std::size_t>(kind)][kAcBands[static_cast<std::size_t>(index)]].data();
    }
    return index;
}

} // namespace vp6

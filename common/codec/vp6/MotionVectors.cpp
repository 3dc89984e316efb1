// Motion vector deltas and four-vector macroblocks.
#include "codec/vp6/MotionVectors.h"

namespace vp6 {

namespace {

// Small magnitudes 0-7 of a delta component, read with VectorModel::Short.
constexpr std::array<TreeBranch, 7> kShortDeltaTree{{
    {0, {1, 4}},
    {1, {2, 3}},
    {2, {Leaf(0), Leaf(1)}},
    {3, {Leaf(2), Leaf(3)}},
    {4, {5, 6}},
    {5, {Leaf(4), Leaf(5)}},
    {6, {Leaf(6), Leaf(7)}},
}};

// The bits of a long magnitude in the order they are sent; bit 3 comes last, and only when a
// higher bit is set (otherwise it is 1: long magnitudes below 8 would be short ones).
constexpr std::array<int, 7> kLongBitOrder{0, 1, 2, 7, 6, 5, 4};

int ReadDeltaComponent(RangeDecoder& rc, const VectorModel& model, std::size_t c) noexcept
{
    int delta = 0;
    if (rc.Read(model.LongForm[c])) {
        for (int bit : kLongBitOrder)
            delta |= rc.Read(model.LongBits[c][static_cast<std::size_t>(bit)]) << bit;
        if (delta & 0xF0)
            delta |= rc.Read(model.LongBits[c][3]) << 3;
        else
            delta |= 8;
    } else {
        delta = ReadTree(rc, kShortDeltaTree, model.Short[c].data());
    }
    if (delta != 0 && rc.Read(model.Sign[c]))
        delta = -delta;
    return delta;
}

// Halves a sum of four vectors twice, rounding to the nearest and halves away from zero.
std::int16_t RoundedQuarter(int sum) noexcept
{
    return static_cast<std::int16_t>(sum > 0 ? (sum + 2) >> 2 : (sum + 1) >> 2);
}

} // namespace

MotionVector ReadDeltaVector(RangeDecoder& rc, const VectorModel& model, const VectorCandidates& candidates) noexcept
{
    MotionVector v{};
    if (candidates.FirstPosition >= 0 && candidates.FirstPosition < 2)
        v = candidates.Vectors[0];
    v.X = static_cast<std::int16_t>(v.X + ReadDeltaComponent(rc, model, 0));
    v.Y = static_cast<std::int16_t>(v.Y + ReadDeltaComponent(rc, model, 1));
    return v;
}

MotionVector ReadFourVectors(RangeDecoder& rc, const VectorModel& model, const VectorCandidates& candidates,
                             BlockVectors& vectors) noexcept
{
    std::array<int, 4> choice{};
    for (int& c : choice)
        c = rc.ReadBits(2);
    int sumX = 0;
    int sumY = 0;
    for (std::size_t b = 0; b < 4; ++b) {
        switch (choice[b]) {
        case 0: vectors[b] = {}; break;
        case 1: vectors[b] = ReadDeltaVector(rc, model, candidates); break;
        case 2: vectors[b] = candidates.Vectors[0]; break;
        default: vectors[b] = candidates.Vectors[1]; break;
        }
        sumX += vectors[b].X;
        sumY += vectors[b].Y;
    }
    vectors[4] = vectors[5] = {RoundedQuarter(sumX), RoundedQuarter(sumY)};
    return vectors[3];
}

} // namespace vp6

// Macroblock modes: the mode model and its updates, the mode tree, the neighbour vector search.
#include "codec/vp6/MacroblockModes.h"

namespace vp6 {

namespace {

using ModeStats = std::array<std::array<std::array<std::uint8_t, 2>, kMbModes>, kModeContexts>;

// The key-frame mode statistics, [context][mode] = {stays, chosen}.
constexpr ModeStats kDefaultModeStats{{
    {{{69, 42}, {1, 2}, {1, 7}, {44, 42}, {6, 22}, {1, 3}, {0, 2}, {1, 5}, {0, 1}, {0, 0}}},
    {{{229, 8}, {1, 1}, {0, 8}, {0, 0}, {0, 0}, {1, 2}, {0, 1}, {0, 0}, {1, 1}, {0, 0}}},
    {{{122, 35}, {1, 1}, {1, 6}, {46, 34}, {0, 0}, {1, 2}, {0, 1}, {0, 1}, {1, 1}, {0, 0}}},
}};

// The 16 sets of statistics a frame may switch a context to, [set][context][mode].
constexpr std::array<ModeStats, 16> kPresetModeStats{{
    {{{{{9, 15}, {32, 25}, {7, 19}, {9, 21}, {1, 12}, {14, 12}, {3, 18}, {14, 23}, {3, 10}, {0, 4}}},
      {{{41, 22}, {1, 0}, {1, 31}, {0, 0}, {0, 0}, {0, 1}, {1, 7}, {0, 1}, {98, 25}, {4, 10}}},
      {{{2, 3}, {2, 3}, {0, 2}, {0, 2}, {0, 0}, {11, 4}, {1, 4}, {0, 2}, {3, 2}, {0, 4}}}}},
    {{{{{48, 39}, {1, 2}, {11, 27}, {29, 44}, {7, 27}, {1, 4}, {0, 3}, {1, 6}, {1, 2}, {0, 0}}},
      {{{123, 37}, {6, 4}, {1, 27}, {0, 0}, {0, 0}, {5, 8}, {1, 7}, {0, 1}, {12, 10}, {0, 2}}},
      {{{49, 46}, {3, 4}, {7, 31}, {42, 41}, {0, 0}, {2, 6}, {1, 7}, {1, 4}, {2, 4}, {0, 1}}}}},
    {{{{{21, 32}, {1, 2}, {4, 10}, {32, 43}, {6, 23}, {2, 3}, {1, 19}, {1, 6}, {12, 21}, {0, 7}}},
      {{{26, 14}, {14, 12}, {0, 24}, {0, 0}, {0, 0}, {55, 17}, {1, 9}, {0, 36}, {5, 7}, {1, 3}}},
      {{{26, 25}, {1, 1}, {2, 10}, {67, 39}, {0, 0}, {1, 1}, {0, 14}, {0, 2}, {31, 26}, {1, 6}}}}},
    {{{{{69, 83}, {0, 0}, {0, 2}, {10, 29}, {3, 12}, {0, 1}, {0, 3}, {0, 3}, {2, 2}, {0, 0}}},
      {{{209, 5}, {0, 0}, {0, 27}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 0}}},
      {{{103, 46}, {1, 2}, {2, 10}, {33, 42}, {0, 0}, {1, 4}, {0, 3}, {0, 1}, {1, 3}, {0, 0}}}}},
    {{{{{11, 20}, {1, 4}, {18, 36}, {43, 48}, {13, 35}, {0, 2}, {0, 5}, {3, 12}, {1, 2}, {0, 0}}},
      {{{2, 5}, {4, 5}, {0, 121}, {0, 0}, {0, 0}, {0, 3}, {2, 4}, {1, 4}, {2, 2}, {0, 1}}},
      {{{14, 31}, {9, 13}, {14, 54}, {22, 29}, {0, 0}, {2, 6}, {4, 18}, {6, 13}, {1, 5}, {0, 1}}}}},
    {{{{{70, 44}, {0, 1}, {2, 10}, {37, 46}, {8, 26}, {0, 2}, {0, 2}, {0, 2}, {0, 1}, {0, 0}}},
      {{{175, 5}, {0, 1}, {0, 48}, {0, 0}, {0, 0}, {0, 2}, {0, 1}, {0, 2}, {0, 1}, {0, 0}}},
      {{{85, 39}, {0, 0}, {1, 9}, {69, 40}, {0, 0}, {0, 1}, {0, 3}, {0, 1}, {2, 3}, {0, 0}}}}},
    {{{{{8, 15}, {0, 1}, {8, 21}, {74, 53}, {22, 42}, {0, 1}, {0, 2}, {0, 3}, {1, 2}, {0, 0}}},
      {{{83, 5}, {2, 3}, {0, 102}, {0, 0}, {0, 0}, {1, 3}, {0, 2}, {0, 1}, {0, 0}, {0, 0}}},
      {{{31, 28}, {0, 0}, {3, 14}, {130, 34}, {0, 0}, {0, 1}, {0, 3}, {0, 1}, {3, 3}, {0, 1}}}}},
    {{{{{141, 42}, {0, 0}, {1, 4}, {11, 24}, {1, 11}, {0, 1}, {0, 1}, {0, 2}, {0, 0}, {0, 0}}},
      {{{233, 6}, {0, 0}, {0, 8}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 0}, {0, 1}, {0, 0}}},
      {{{171, 25}, {0, 0}, {1, 5}, {25, 21}, {0, 0}, {0, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 0}}}}},
    {{{{{8, 19}, {4, 10}, {24, 45}, {21, 37}, {9, 29}, {0, 3}, {1, 7}, {11, 25}, {0, 2}, {0, 1}}},
      {{{34, 16}, {112, 21}, {1, 28}, {0, 0}, {0, 0}, {6, 8}, {1, 7}, {0, 3}, {2, 5}, {0, 2}}},
      {{{17, 21}, {68, 29}, {6, 15}, {13, 22}, {0, 0}, {6, 12}, {3, 14}, {4, 10}, {1, 7}, {0, 3}}}}},
    {{{{{46, 42}, {0, 1}, {2, 10}, {54, 51}, {10, 30}, {0, 2}, {0, 2}, {0, 1}, {0, 1}, {0, 0}}},
      {{{159, 35}, {2, 2}, {0, 25}, {0, 0}, {0, 0}, {3, 6}, {0, 5}, {0, 1}, {4, 4}, {0, 1}}},
      {{{51, 39}, {0, 1}, {2, 12}, {91, 44}, {0, 0}, {0, 2}, {0, 3}, {0, 1}, {2, 3}, {0, 1}}}}},
    {{{{{28, 32}, {0, 0}, {3, 10}, {75, 51}, {14, 33}, {0, 1}, {0, 2}, {0, 1}, {1, 2}, {0, 0}}},
      {{{75, 39}, {5, 7}, {2, 48}, {0, 0}, {0, 0}, {3, 11}, {2, 16}, {1, 4}, {7, 10}, {0, 2}}},
      {{{81, 25}, {0, 0}, {2, 9}, {106, 26}, {0, 0}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 0}}}}},
    {{{{{100, 46}, {0, 1}, {3, 9}, {21, 37}, {5, 20}, {0, 1}, {0, 2}, {1, 2}, {0, 1}, {0, 0}}},
      {{{212, 21}, {0, 1}, {0, 9}, {0, 0}, {0, 0}, {1, 2}, {0, 2}, {0, 0}, {2, 2}, {0, 0}}},
      {{{140, 37}, {0, 1}, {1, 8}, {24, 33}, {0, 0}, {1, 2}, {0, 2}, {0, 1}, {1, 2}, {0, 0}}}}},
    {{{{{27, 29}, {0, 1}, {9, 25}, {53, 51}, {12, 34}, {0, 1}, {0, 3}, {1, 5}, {0, 2}, {0, 0}}},
      {{{4, 2}, {0, 0}, {0, 172}, {0, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 0}, {2, 0}, {0, 0}}},
      {{{14, 23}, {1, 3}, {11, 53}, {90, 31}, {0, 0}, {0, 3}, {1, 5}, {2, 6}, {1, 2}, {0, 0}}}}},
    {{{{{80, 38}, {0, 0}, {1, 4}, {69, 33}, {5, 16}, {0, 1}, {0, 1}, {0, 0}, {0, 1}, {0, 0}}},
      {{{187, 22}, {1, 1}, {0, 17}, {0, 0}, {0, 0}, {3, 6}, {0, 4}, {0, 1}, {4, 4}, {0, 1}}},
      {{{123, 29}, {0, 0}, {1, 7}, {57, 30}, {0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 0}}}}},
    {{{{{16, 20}, {0, 0}, {2, 8}, {104, 49}, {15, 33}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 0}}},
      {{{133, 6}, {1, 2}, {1, 70}, {0, 0}, {0, 0}, {0, 2}, {0, 4}, {0, 3}, {1, 1}, {0, 0}}},
      {{{13, 14}, {0, 0}, {4, 20}, {175, 20}, {0, 0}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 0}}}}},
    {{{{{194, 16}, {0, 0}, {1, 1}, {1, 9}, {1, 3}, {0, 0}, {0, 1}, {0, 1}, {0, 0}, {0, 0}}},
      {{{251, 1}, {0, 0}, {0, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {{{202, 23}, {0, 0}, {1, 3}, {2, 9}, {0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 0}}}}},
}};

// Probabilities of the tree that gives a statistic's adjustment.
constexpr std::array<std::uint8_t, 6> kStatDeltaProbs{171, 83, 199, 140, 125, 104};

// The adjustment of a mode statistic: 4 to 24 in steps of 4, or 0 for a 7-bit value sent after it.
constexpr std::array<TreeBranch, 6> kStatDeltaTree{{
    {0, {1, 2}},
    {1, {Leaf(8), Leaf(4)}},
    {2, {3, Leaf(0)}},
    {3, {4, Leaf(12)}},
    {4, {5, Leaf(16)}},
    {5, {Leaf(24), Leaf(20)}},
}};

// The mode tree, read with a context's probabilities 1-9.
constexpr std::array<TreeBranch, 9> kModeTree{{
    {1, {1, 4}},
    {2, {2, 3}},
    {4, {Leaf(0), Leaf(2)}}, // no vector, delta
    {5, {Leaf(3), Leaf(4)}}, // nearest, near
    {3, {5, 6}},
    {6, {Leaf(1), Leaf(7)}}, // intra, four vectors
    {7, {7, 8}},
    {8, {Leaf(5), Leaf(6)}}, // golden: no vector, delta
    {9, {Leaf(8), Leaf(9)}}, // golden: nearest, near
}};

// Neighbours searched for vectors, nearest first: {column, row} offsets.
constexpr std::array<std::array<int, 2>, 12> kCandidateOffsets{{
    {0, -1}, {-1, 0}, {-1, -1}, {1, -1}, {0, -2}, {-2, 0},
    {-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {-2, -2}, {2, -2},
}};

} // namespace

// Only Stats is set here. Probs keep their old values until DeriveModeProbabilities (or
// ReadModeModelUpdates, which ends with it) runs, so one of those must come before the next
// ReadMbMode.
void ResetModeModel(ModeModel& model) noexcept
{
    model.Stats = kDefaultModeStats;
}

void ReadModeModelUpdates(RangeDecoder& rc, ModeModel& model) noexcept
{
    for (std::size_t ctx = 0; ctx < kModeContexts; ++ctx) {
        // With probability 174, a context's statistics are replaced whole by one of the 16 preset
        // sets, chosen by 4 bits. The adjustments below then apply on top of that preset.
        if (rc.Read(174))
            model.Stats[ctx] = kPresetModeStats[static_cast<std::size_t>(rc.ReadBits(4))][ctx];
        // With probability 254, the context's 20 values (10 modes, stays and chosen) may each be
        // adjusted, each value behind its own flag at probability 205.
        if (rc.Read(254)) {
            for (auto& stat : model.Stats[ctx])
                for (std::uint8_t& value : stat) {
                    if (!rc.Read(205))
                        continue;
                    // The sign comes before the magnitude in the stream.
                    const bool negative = rc.ReadFlag() != 0;
                    int delta = ReadTree(rc, kStatDeltaTree, kStatDeltaProbs.data());
                    // Leaf 0 of the tree stands for an explicit magnitude: 7 bits times 4, so 0 to
                    // 508.
                    if (delta == 0)
                        delta = 4 * rc.ReadBits(7);
                    // The result is cut to 8 bits modulo 256, so a value of 10 lowered by 24
                    // becomes 242.
                    value = static_cast<std::uint8_t>(negative ? value - delta : value + delta);
                }
        }
    }
    // The tree probabilities are derived again after every update, even when nothing was sent.
    DeriveModeProbabilities(model);
}

void DeriveModeProbabilities(ModeModel& model) noexcept
{
    // A part's share of a whole, scaled to 1..255 when part <= whole. Part 50 of whole 100 gives 1
    // + 12750 / 101 = 127, and an empty whole gives 1. Every call below passes a part no larger
    // than its whole, so no probability comes out 0.
    const auto share = [](int part, int whole) { return static_cast<std::uint8_t>(1 + 255 * part / (1 + whole)); };
    for (std::size_t ctx = 0; ctx < kModeContexts; ++ctx) {
        for (std::size_t previous = 0; previous < kMbModes; ++previous) {
            const auto& stats = model.Stats[ctx];
            auto& p = model.Probs[ctx][previous];
            const int stays = stats[previous][0];
            // Stays against stays + chosen + 1, flipped, so more stays give a smaller p[0]. With
            // the key-frame statistics {69, 42} of context 0, mode 0: 255 x 69 / 112 = 157, so
            // p[0] = 98. The quotient stays below 255, which keeps p[0] within 1..255.
            p[0] = static_cast<std::uint8_t>(255 - 255 * stays / (1 + stays + stats[previous][1]));

            // The weight of choosing each other mode; choosing the same one again is p[0]'s.
            std::array<int, kMbModes> w{};
            // The previous mode's own weight is 0, since p[0] already covers picking it again. The
            // factor 100 keeps the + 1 in share from flattening small counts: part 2 of whole 2
            // gives 1 + 510 / 3 = 171 unscaled but 1 + 51000 / 201 = 254 scaled.
            for (std::size_t m = 0; m < kMbModes; ++m)
                w[m] = m == previous ? 0 : 100 * stats[m][1];
            // The tree's branches: previous frame (no vector or delta, nearest or near) against
            // the others (intra or four vectors, golden frame), and so on down.
            const int noVectorOrDelta = w[0] + w[2];
            const int nearestOrNear = w[3] + w[4];
            const int previousFrame = noVectorOrDelta + nearestOrNear;
            const int intraOrFour = w[1] + w[7];
            const int goldenNoVectorOrDelta = w[5] + w[6];
            const int goldenNearestOrNear = w[8] + w[9];
            const int golden = goldenNoVectorOrDelta + goldenNearestOrNear;
            const int others = intraOrFour + golden;
            // Each p[k] is the share of the first branch at the kModeTree node that reads
            // probability k. For example, p[1] at the root splits previous-frame modes from the
            // rest, p[4] no vector from delta, and p[3] intra or four vectors from golden.
            p[1] = share(previousFrame, previousFrame + others);
            p[2] = share(noVectorOrDelta, previousFrame);
            p[3] = share(intraOrFour, others);
            p[4] = share(w[0], noVectorOrDelta);
            p[5] = share(w[3], nearestOrNear);
            p[6] = share(w[1], intraOrFour);
            p[7] = share(goldenNoVectorOrDelta, golden);
            p[8] = share(w[5], goldenNoVectorOrDelta);
            p[9] = share(w[8], goldenNearestOrNear);
        }
    }
}

MbMode ReadMbMode(RangeDecoder& rc, const ModeModel& model, MbMode previous, int context) noexcept
{
    // context must be 0..2 (as VectorCandidates::Context gives it) and previous one of the 10
    // modes.
    const auto& p = model.Probs[static_cast<std::size_t>(context)][static_cast<std::size_t>(previous)];
    // Repeating the previous macroblock's mode costs one flag at p[0]. Only when that flag is not
    // set is the tree read, and its leaves are MbMode values.
    if (rc.Read(p[0]))
        return previous;
    return static_cast<MbMode>(ReadTree(rc, kModeTree, p.data()));
}

VectorCandidates FindVectorCandidates(std::span<const MacroblockInfo> macroblocks, int mbCols, int mbRows,
                                      int row, int col, Reference reference) noexcept
{
    // Both vectors start at zero and Count at 0, which the duplicate test below relies on.
    VectorCandidates found;
    for (int pos = 0; pos < static_cast<int>(kCandidateOffsets.size()); ++pos) {
        const int c = col + kCandidateOffsets[static_cast<std::size_t>(pos)][0];
        const int r = row + kCandidateOffsets[static_cast<std::size_t>(pos)][1];
        // Neighbours outside the frame are skipped. Every offset lies on an earlier row, or to the
        // left on the same row, so each neighbour looked at comes before this macroblock in raster
        // order.
        if (c < 0 || c >= mbCols || r < 0 || r >= mbRows)
            continue;
        const MacroblockInfo& mb = macroblocks[static_cast<std::size_t>(r * mbCols + c)];
        // Only neighbours that predict from the same picture count. An intra neighbour maps to
        // Current, so it never matches a Previous or Golden search.
        if (ReferenceOf(mb.Mode) != reference)
            continue;
        // Zero vectors never count. Before the first find Vectors[0] is still zero, so the first
        // test adds nothing; after it, repeats of the first vector are skipped, so two found
        // vectors always differ.
        if (mb.Vector == found.Vectors[0] || mb.Vector == MotionVector{})
            continue;
        found.Vectors[static_cast<std::size_t>(found.Count)] = mb.Vector;
        // FirstPosition records the offset index of the first find. The second find ends the
        // search, so Count never goes above 2.
        if (++found.Count == 1)
            found.FirstPosition = pos;
        else
            break;
    }
    return found;
}

} // namespace vp6

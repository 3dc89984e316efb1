// Macroblock modes of inter frames: the mode model (statistics a frame may adjust or replace,
// and the tree probabilities derived from them), the reading of each macroblock's mode, and the
// search of the neighbours' vectors that gives the mode's context and the vectors it refers to.
#pragma once

#include "codec/vp6/RangeDecoder.h"

#include <array>
#include <cstdint>
#include <span>

namespace vp6 {

enum class MbMode : std::uint8_t {
    NoVector = 0,        // previous frame, no vector
    Intra = 1,
    DeltaVector = 2,     // previous frame, the nearest neighbour vector plus a delta
    NearestVector = 3,   // previous frame, the first neighbour vector
    NearVector = 4,      // previous frame, the second neighbour vector
    GoldenNoVector = 5,
    GoldenDelta = 6,
    FourVectors = 7,     // previous frame, a vector for each luma block
    GoldenNearest = 8,
    GoldenNear = 9,
};
inline constexpr int kMbModes = 10;

// The picture a mode predicts from.
enum class Reference : std::int8_t { None = -1, Current = 0, Previous = 1, Golden = 2 };

constexpr Reference ReferenceOf(MbMode mode) noexcept
{
    switch (mode) {
    case MbMode::Intra: return Reference::Current;
    case MbMode::GoldenNoVector:
    case MbMode::GoldenDelta:
    case MbMode::GoldenNearest:
    case MbMode::GoldenNear: return Reference::Golden;
    default: return Reference::Previous;
    }
}

// Quarter-pixel luma units (chroma: eighths). Wraps at 16 bits as the format's vectors do.
struct MotionVector {
    std::int16_t X = 0;
    std::int16_t Y = 0;
    bool operator==(const MotionVector&) const = default;
};

// Context 0: two distinct neighbour vectors, 1: none, 2: one.
inline constexpr int kModeContexts = 3;

struct ModeModel {
    // [context][previous mode]: how often each mode (0) stays and (1) is chosen after another.
    std::array<std::array<std::array<std::uint8_t, 2>, kMbModes>, kModeContexts> Stats{};
    // [context][previous mode]: 0 the same mode again, 1-9 the branches of the mode tree.
    std::array<std::array<std::array<std::uint8_t, 10>, kMbModes>, kModeContexts> Probs{};
};

// A key frame's statistics.
void ResetModeModel(ModeModel& model) noexcept;
// The adjustments an inter frame sends, then the tree probabilities from the statistics.
void ReadModeModelUpdates(RangeDecoder& rc, ModeModel& model) noexcept;
void DeriveModeProbabilities(ModeModel& model) noexcept;

// One macroblock's mode, given the previous macroblock's and the context.
MbMode ReadMbMode(RangeDecoder& rc, const ModeModel& model, MbMode previous, int context) noexcept;

// What a macroblock's vector search found among its neighbours (already decoded in this frame).
struct VectorCandidates {
    std::array<MotionVector, 2> Vectors{}; // zero where none was found
    int Count = 0;                         // 0, 1 or 2
    int FirstPosition = -1;                // where the first was found (0 above, 1 left, ...); -1 none
    int Context() const noexcept { return Count == 2 ? 0 : Count == 0 ? 1 : 2; }
};

// A decoded macroblock as its later neighbours see it.
struct MacroblockInfo {
    MbMode Mode = MbMode::Intra;
    MotionVector Vector{};
};

// Looks at up to 12 neighbours, nearest first, for the first two distinct nonzero vectors of
// macroblocks that predict from the same reference.
VectorCandidates FindVectorCandidates(std::span<const MacroblockInfo> macroblocks, int mbCols, int mbRows,
                                      int row, int col, Reference reference) noexcept;

} // namespace vp6

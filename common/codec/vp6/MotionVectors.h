// Motion vectors of inter macroblocks: the coded delta added to the nearest neighbour's vector,
// the vectors of a four-vector macroblock, and the chroma vector of each block.
#pragma once

#include "codec/vp6/MacroblockModes.h"
#include "codec/vp6/Models.h"

#include <array>

namespace vp6 {

// A delta vector: the nearest neighbour's vector when it was found directly above or to the left
// (candidate positions 0 and 1), else zero, plus a delta per component.
MotionVector ReadDeltaVector(RangeDecoder& rc, const VectorModel& model, const VectorCandidates& candidates) noexcept;

// The vectors of the six blocks of a macroblock: luma blocks 0-3 (top left, top right, bottom
// left, bottom right), then U and V.
using BlockVectors = std::array<MotionVector, 6>;

// A four-vector macroblock: a 2-bit choice per luma block (no vector, delta, nearest, near, all
// from the previous frame), then the vectors; chroma takes the rounded mean of the four.
// Returns the vector later macroblocks see (the last block's).
MotionVector ReadFourVectors(RangeDecoder& rc, const VectorModel& model, const VectorCandidates& candidates,
                             BlockVectors& vectors) noexcept;

} // namespace vp6

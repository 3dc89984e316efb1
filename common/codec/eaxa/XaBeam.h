// The beams over the codes of EA-XA frames, many side by side: each lane codes the frame with its
// own predictor pair and shift from its own starting history, keeping several paths of distinct
// decoder history; at every sample each path tries the two codes around its wanted value and the
// best few of all those candidates go on. It finds frames that rounding each code to the nearest
// misses, where a code off the nearest pays for itself later in the frame.
#pragma once

#include "codec/eaxa/XaCandidateScan.h"
#include "codec/eaxa/XaCodes.h"

#include <array>
#include <cstdint>
#include <span>

namespace eaxa {

inline constexpr int kBeamPaths = 4;
inline constexpr int kMaxBeamLanes = 32;

// The error of a path slot that no path reached the frame's end in. A path's error is the sum of
// its squared errors; a path whose error reaches this is dropped, being worse than a plain frame
// (28 x 2048^2) and of no use to the search.
inline constexpr std::int32_t kNoBeamPath = (1 << 28) - 1;
static_assert(kNoBeamPath > std::int64_t{kFrameSamples} * 2048 * 2048);

// One lane: the history the frame starts from and the pair and shift it is coded with.
struct BeamLane {
    std::int16_t H1;
    std::int16_t H2;
    std::uint8_t Pair;
    std::uint8_t Shift;
};

// The paths that reach a frame's end, by path slot and lane: error (kNoBeamPath where the slot is
// empty; exact below it) and the decoder's history after the frame; and what it takes to trace each path's codes.
struct BeamLanesResult {
    alignas(64) std::array<std::array<std::int32_t, kMaxBeamLanes>, kBeamPaths> Error;
    alignas(64) std::array<std::array<std::int32_t, kMaxBeamLanes>, kBeamPaths> H1;
    alignas(64) std::array<std::array<std::int32_t, kMaxBeamLanes>, kBeamPaths> H2;
    // Per sample, slot and lane: the candidate that took the slot (the slot it came from x 2, plus
    // 1 for the code above); per sample, slot and lane: the code below the wanted value from it.
    alignas(64) std::array<std::array<std::array<std::uint8_t, kMaxBeamLanes>, kBeamPaths>, kFrameSamples> Taken;
    alignas(64) std::array<std::array<std::array<std::int8_t, kMaxBeamLanes>, kBeamPaths>, kFrameSamples> Below;
};

// Runs a beam in each lane over x, scoring the first `valid` samples; at most kMaxBeamLanes lanes.
// Every kernel gives the same paths in the same slots.
void BeamLanes(ScanKernel kernel, std::span<const std::int16_t, kFrameSamples> x, int valid,
               std::span<const BeamLane> lanes, BeamLanesResult& out) noexcept;

// A path that reached the end: its lane and slot.
struct BeamPath {
    int Lane;
    int Slot;
};

// The codes of each of the paths, traced back from the frame's end (all together, so that the
// tracing of one does not wait for the loads of the other).
void TraceBeamCodes(const BeamLanesResult& beams, std::span<const BeamPath> paths, std::span<PackedCodes> codes) noexcept;

} // namespace eaxa

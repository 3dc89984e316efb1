// The beam over the codes of one EA-XA frame with a fixed pair and shift: several paths of
// distinct decoder history, each tried with the two codes around its wanted value at every sample,
// the best few kept. It finds frames that rounding each code to the nearest misses, where an
// early code off the nearest pays for itself later in the frame.
#pragma once

#include "codec/eaxa/XaCandidateScan.h"
#include "codec/eaxa/XaCodes.h"

#include <array>
#include <cstdint>
#include <span>

namespace eaxa {

inline constexpr int kBeamPaths = 4;

// A path at the frame's end: its error over the scored samples, the decoder's history and codes.
struct BeamEnd {
    std::int64_t Error;
    std::int32_t H1;
    std::int32_t H2;
    PackedCodes Codes;
};

// Runs the beam from the history (h1, h2) over x, scoring the first `valid` samples; paths whose
// error passes `bound` are dropped. Returns how many paths reach the end (0 to kBeamPaths), put
// in `ends` best first. Every kernel gives the same paths.
int BeamFrame(ScanKernel kernel, std::span<const std::int16_t, kFrameSamples> x, int valid, int pair, int shift,
              std::int32_t h1, std::int32_t h2, std::int64_t bound, std::array<BeamEnd, kBeamPaths>& ends) noexcept;

} // namespace eaxa

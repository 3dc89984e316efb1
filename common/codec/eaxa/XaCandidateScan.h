// All 64 predictor pair and shift choices of one EA-XA frame coded side by side from one history,
// each code rounded to the nearest the decoder can give: the same frames, errors and end
// histories as coding the choices one at a time, in one pass of vector arithmetic. Used where the
// processor has wide integer vectors with per-lane shifts; elsewhere the search codes the
// choices one at a time.
#pragma once

#include "codec/eaxa/XaPredictor.h"

#include <array>
#include <cstdint>
#include <span>

namespace eaxa {

inline constexpr int kScanChoices = 64; // index: pair << 4 | shift

// Squared errors below this are exact; a choice whose error reaches it is reported as at least
// this much (its error is clipped on the way, so that the sums stay in 32 bits). The choice with
// pair 0 and shift 0 always stays below it, since its steps lie 4096 apart over the whole range.
inline constexpr std::int32_t kScanExactBelow = 23170 * 23170;

struct CandidateScan {
    alignas(64) std::array<std::int32_t, kScanChoices> Error;
    // The least error, and the choices that have it (bit c for choice c).
    std::int32_t Least;
    std::uint64_t WithLeast;
    alignas(64) std::array<std::int32_t, kScanChoices> H1;
    alignas(64) std::array<std::int32_t, kScanChoices> H2;
    // The code of each choice at each sample, -8 to 7.
    alignas(64) std::array<std::array<std::int32_t, kScanChoices>, kFrameSamples> Codes;
};

// Whether this processor runs the scan; when it does not, ScanCandidates must not be called.
bool CandidateScanAvailable() noexcept;

// Codes x with every choice from the history (h1, h2), scoring the first `valid` samples.
void ScanCandidates(std::span<const std::int16_t, kFrameSamples> x, int valid, std::int32_t h1, std::int32_t h2,
                    CandidateScan& out) noexcept;

} // namespace eaxa

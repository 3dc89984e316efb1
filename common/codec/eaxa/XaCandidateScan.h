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

inline constexpr int kScanChoices = 64;

// The results are kept by slot, four pairs to a shift: slot = shift * 4 + pair.
constexpr int ScanSlot(int pair, int shift) noexcept { return shift * 4 + pair; }
constexpr int ScanPair(int slot) noexcept { return slot % 4; }
constexpr int ScanShift(int slot) noexcept { return slot / 4; }

// Squared errors below this are exact. Each sample's error is clipped to 8757 on the way, so that
// 28 of them stay in 32 bits; a choice whose error reaches this may have been clipped.
inline constexpr std::int32_t kScanExactBelow = 8757 * 8757;

struct CandidateScan {
    alignas(64) std::array<std::int32_t, kScanChoices> Error;
    alignas(64) std::array<std::int32_t, kScanChoices> H1;
    alignas(64) std::array<std::int32_t, kScanChoices> H2;
    // The code of each slot at each sample, -8 to 7.
    alignas(64) std::array<std::array<std::int32_t, kScanChoices>, kFrameSamples> Codes;
    // The least error, and the slots that have it (bit s for slot s).
    std::int32_t Least;
    std::uint64_t WithLeast;
};

// How a frame's choices are coded: Auto takes the widest vectors this processor has, or one at a
// time where it has none.
enum class ScanKernel : std::uint8_t {
    Auto,
    OneAtATime,
    Avx2,
    Avx512,
};

// Whether this processor runs the kernel (OneAtATime and Auto always run).
bool ScanKernelRuns(ScanKernel kernel) noexcept;

// The kernel that Auto stands for on this processor.
ScanKernel ResolveScanKernel(ScanKernel kernel) noexcept;

// Codes x with every choice from the history (h1, h2), scoring the first `valid` samples.
// With likelyShift from 0 to 15 only the least error is wanted: the shifts around it are coded
// first, and other shifts are given up once every one of their choices has passed the best
// complete error. Such slots keep the partial error at which they stopped (more than Least) and
// no codes or history. With a negative likelyShift every slot is coded in full.
// The kernel must be Avx2 or Avx512 and run on this processor.
void ScanCandidates(ScanKernel kernel, std::span<const std::int16_t, kFrameSamples> x, int valid, std::int32_t h1,
                    std::int32_t h2, int likelyShift, CandidateScan& out) noexcept;

} // namespace eaxa

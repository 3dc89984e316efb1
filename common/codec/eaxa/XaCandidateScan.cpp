// The side-by-side scan of the 64 pair and shift choices. Each vector holds eight shifts of one
// predictor pair; the eight vectors are independent chains, which the processor overlaps.
// The lane arithmetic is the decoder's predictor step written for vectors: the prediction from
// the last two samples, the code below the wanted value, the decoded value of that code and of
// the next one up, each clamped to 16 bits, the nearer one kept.
//
// The scan is built for x86 processors with AVX2 and chosen at run time. It is left
// out on Windows, whose 64-bit calling convention does not align the stack for the spills of
// such vectors in the compilers we build with.
#include "codec/eaxa/XaCandidateScan.h"

#include <cstdint>

#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define EAXA_CANDIDATE_SCAN 1
// GCC 12's AVX-512 headers fill the unused merge operand of unmasked instructions with an
// undefined value, which its uninitialised-use check then reports wherever they are inlined.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#endif

namespace eaxa {

#ifdef EAXA_CANDIDATE_SCAN

namespace {

constexpr int kLanes = 8;                        // one AVX2 register of 32-bit lanes
constexpr int kVectors = kScanChoices / kLanes;  // two per pair: shifts 0-7 and 8-15
constexpr std::int32_t kErrorClip = 23170;
constexpr std::int32_t kSumCap = 1 << 30;

// The scan for processors with AVX2. Each lane keeps its decoder history as one 32-bit word, the
// last sample in the low half and the one before in the high half, so that one multiply-add of
// 16-bit pairs makes the prediction.
[[gnu::target("avx2")]] void ScanAvx2(std::span<const std::int16_t, kFrameSamples> x, int valid, std::int32_t h1,
                                      std::int32_t h2, CandidateScan& out) noexcept
{
    __m256i history[kVectors];
    __m256i sum[kVectors];
    __m256i down[kVectors];  // 20 - shift: the distance a code is shifted by
    __m256i step[kVectors];  // one code step before the final shift by 8
    __m256i pair[kVectors];  // the predictor pair, as two 16-bit halves
    const auto packed = [](std::int32_t low, std::int32_t high) {
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(low) & 0xFFFFu) | static_cast<std::uint32_t>(high) << 16);
    };
    for (int v = 0; v < kVectors; ++v) {
        const XACoefficients k = XACoefTable[static_cast<std::size_t>(v / 2)];
        const int d = 20 - 8 * (v % 2);
        history[v] = _mm256_set1_epi32(packed(h1, h2));
        sum[v] = _mm256_setzero_si256();
        down[v] = _mm256_setr_epi32(d, d - 1, d - 2, d - 3, d - 4, d - 5, d - 6, d - 7);
        step[v] = _mm256_sllv_epi32(_mm256_set1_epi32(1), down[v]);
        pair[v] = _mm256_set1_epi32(packed(k.K1, k.K2));
    }
    const __m256i lowest = _mm256_set1_epi32(-8);
    const __m256i highest = _mm256_set1_epi32(7);
    const __m256i floor16 = _mm256_set1_epi32(-32768);
    const __m256i ceiling16 = _mm256_set1_epi32(32767);
    const __m256i clip = _mm256_set1_epi32(kErrorClip);
    const __m256i cap = _mm256_set1_epi32(kSumCap);
    for (int i = 0; i < kFrameSamples; ++i) {
        const std::int32_t wanted = x[static_cast<std::size_t>(i)];
        const __m256i want = _mm256_set1_epi32(wanted);
        const __m256i target = _mm256_set1_epi32(wanted * 256 + 128);
        const bool scored = i < valid;
#pragma GCC unroll 8
        for (int v = 0; v < kVectors; ++v) {
            const __m256i prediction = _mm256_madd_epi16(history[v], pair[v]);
            __m256i code = _mm256_srav_epi32(_mm256_sub_epi32(target, prediction), down[v]);
            code = _mm256_min_epi32(_mm256_max_epi32(code, lowest), highest);
            const __m256i base = _mm256_add_epi32(prediction, _mm256_sllv_epi32(code, down[v]));
            const __m256i value = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(base, 8), floor16), ceiling16);
            const __m256i valueUp =
                _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(base, step[v]), 8), floor16), ceiling16);
            const __m256i e = _mm256_sub_epi32(value, want);
            const __m256i eUp = _mm256_sub_epi32(valueUp, want);
            // The code one up where it exists and its value lies nearer. Where the first value lies
            // at or above the wanted one, the next lies further above, so that case needs no test.
            const __m256i up = _mm256_and_si256(_mm256_cmpgt_epi32(highest, code),
                                                _mm256_cmpgt_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), e), eUp));
            const __m256i chosen = _mm256_blendv_epi8(value, valueUp, up);
            code = _mm256_sub_epi32(code, up);
            history[v] = _mm256_blend_epi16(_mm256_slli_epi32(history[v], 16), chosen, 0x55);
            _mm256_store_si256(reinterpret_cast<__m256i*>(&out.Codes[static_cast<std::size_t>(i)][static_cast<std::size_t>(v * kLanes)]), code);
            if (scored) {
                const __m256i error = _mm256_min_epi32(_mm256_abs_epi32(_mm256_blendv_epi8(e, eUp, up)), clip);
                sum[v] = _mm256_min_epi32(_mm256_add_epi32(sum[v], _mm256_madd_epi16(error, error)), cap);
            }
        }
    }
    __m256i least = sum[0];
    for (int v = 1; v < kVectors; ++v)
        least = _mm256_min_epi32(least, sum[v]);
    least = _mm256_min_epi32(least, _mm256_permute2x128_si256(least, least, 1));
    least = _mm256_min_epi32(least, _mm256_shuffle_epi32(least, 0x4E));
    least = _mm256_min_epi32(least, _mm256_shuffle_epi32(least, 0xB1));
    out.Least = _mm256_extract_epi32(least, 0);
    out.WithLeast = 0;
    for (int v = 0; v < kVectors; ++v) {
        const auto at = static_cast<std::size_t>(v * kLanes);
        const auto equal = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(sum[v], least))));
        out.WithLeast |= std::uint64_t{equal} << at;
        _mm256_store_si256(reinterpret_cast<__m256i*>(&out.Error[at]), sum[v]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(&out.H1[at]), _mm256_srai_epi32(_mm256_slli_epi32(history[v], 16), 16));
        _mm256_store_si256(reinterpret_cast<__m256i*>(&out.H2[at]), _mm256_srai_epi32(history[v], 16));
    }
}

// The scan for processors with AVX-512 (foundation and byte/word instructions): sixteen lanes, one
// pair's shifts per vector, and mask registers for the choice of code.
[[gnu::target("avx512f,avx512bw")]] void ScanAvx512(std::span<const std::int16_t, kFrameSamples> x, int valid,
                                                    std::int32_t h1, std::int32_t h2, CandidateScan& out) noexcept
{
    constexpr int kWide = 16;
    constexpr int kPairs = kScanChoices / kWide;
    const auto packed = [](std::int32_t low, std::int32_t high) {
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(low) & 0xFFFFu) | static_cast<std::uint32_t>(high) << 16);
    };
    const __m512i down = _mm512_setr_epi32(20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5);
    const __m512i step = _mm512_sllv_epi32(_mm512_set1_epi32(1), down);
    __m512i history[kPairs];
    __m512i sum[kPairs];
    __m512i pair[kPairs];
    for (int p = 0; p < kPairs; ++p) {
        const XACoefficients k = XACoefTable[static_cast<std::size_t>(p)];
        history[p] = _mm512_set1_epi32(packed(h1, h2));
        sum[p] = _mm512_setzero_si512();
        pair[p] = _mm512_set1_epi32(packed(k.K1, k.K2));
    }
    const __m512i lowest = _mm512_set1_epi32(-8);
    const __m512i highest = _mm512_set1_epi32(7);
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i floor16 = _mm512_set1_epi32(-32768);
    const __m512i ceiling16 = _mm512_set1_epi32(32767);
    const __m512i clip = _mm512_set1_epi32(kErrorClip);
    const __m512i cap = _mm512_set1_epi32(kSumCap);
    const __m512i zero = _mm512_setzero_si512();
    for (int i = 0; i < kFrameSamples; ++i) {
        const std::int32_t wanted = x[static_cast<std::size_t>(i)];
        const __m512i want = _mm512_set1_epi32(wanted);
        const __m512i target = _mm512_set1_epi32(wanted * 256 + 128);
        const bool scored = i < valid;
#pragma GCC unroll 4
        for (int p = 0; p < kPairs; ++p) {
            const __m512i prediction = _mm512_madd_epi16(history[p], pair[p]);
            __m512i code = _mm512_srav_epi32(_mm512_sub_epi32(target, prediction), down);
            code = _mm512_min_epi32(_mm512_max_epi32(code, lowest), highest);
            const __m512i base = _mm512_add_epi32(prediction, _mm512_sllv_epi32(code, down));
            const __m512i value = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(base, 8), floor16), ceiling16);
            const __m512i valueUp =
                _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(_mm512_add_epi32(base, step), 8), floor16), ceiling16);
            const __m512i e = _mm512_sub_epi32(value, want);
            const __m512i eUp = _mm512_sub_epi32(valueUp, want);
            const __mmask16 up = _mm512_mask_cmplt_epi32_mask(_mm512_cmplt_epi32_mask(code, highest), eUp, _mm512_sub_epi32(zero, e));
            const __m512i chosen = _mm512_mask_blend_epi32(up, value, valueUp);
            code = _mm512_mask_add_epi32(code, up, code, one);
            history[p] = _mm512_mask_blend_epi16(0x55555555u, _mm512_slli_epi32(history[p], 16), chosen);
            _mm512_store_si512(&out.Codes[static_cast<std::size_t>(i)][static_cast<std::size_t>(p * kWide)], code);
            if (scored) {
                const __m512i error = _mm512_min_epi32(_mm512_abs_epi32(_mm512_mask_blend_epi32(up, e, eUp)), clip);
                sum[p] = _mm512_min_epi32(_mm512_add_epi32(sum[p], _mm512_madd_epi16(error, error)), cap);
            }
        }
    }
    out.Least = _mm512_reduce_min_epi32(_mm512_min_epi32(_mm512_min_epi32(sum[0], sum[1]), _mm512_min_epi32(sum[2], sum[3])));
    out.WithLeast = 0;
    for (int p = 0; p < kPairs; ++p) {
        const auto at = static_cast<std::size_t>(p * kWide);
        out.WithLeast |= std::uint64_t{_mm512_cmpeq_epi32_mask(sum[p], _mm512_set1_epi32(out.Least))} << at;
        _mm512_store_si512(&out.Error[at], sum[p]);
        _mm512_store_si512(&out.H1[at], _mm512_srai_epi32(_mm512_slli_epi32(history[p], 16), 16));
        _mm512_store_si512(&out.H2[at], _mm512_srai_epi32(history[p], 16));
    }
}

using ScanFunction = void (*)(std::span<const std::int16_t, kFrameSamples>, int, std::int32_t, std::int32_t,
                              CandidateScan&) noexcept;

ScanFunction PickScan() noexcept
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        return ScanAvx512;
    if (__builtin_cpu_supports("avx2"))
        return ScanAvx2;
    return nullptr;
}

ScanFunction ChosenScan() noexcept
{
    static const ScanFunction chosen = PickScan();
    return chosen;
}

} // namespace

bool CandidateScanAvailable() noexcept { return ChosenScan() != nullptr; }

void ScanCandidates(std::span<const std::int16_t, kFrameSamples> x, int valid, std::int32_t h1, std::int32_t h2,
                    CandidateScan& out) noexcept
{
    ChosenScan()(x, valid, h1, h2, out);
}

#else

bool CandidateScanAvailable() noexcept { return false; }

void ScanCandidates(std::span<const std::int16_t, kFrameSamples>, int, std::int32_t, std::int32_t, CandidateScan&) noexcept {}

#endif

} // namespace eaxa

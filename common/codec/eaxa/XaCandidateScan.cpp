// The side-by-side scan of the 64 pair and shift choices. Each vector holds the four pairs of a
// few neighbouring shifts; the vectors are independent chains, which the processor overlaps.
// The lane arithmetic is the decoder's predictor step written for vectors: the prediction from
// the last two samples, the code below the wanted value, the decoded value of that code and of
// the next one up, each clamped to 16 bits, the nearer one kept.
//
// The scan uses AVX-512 or AVX2, whichever the processor has, where the build has vector code
// (XaVectors.h).
#include "codec/eaxa/XaCandidateScan.h"
#include "codec/eaxa/XaVectors.h"

#include <algorithm>
#include <cstdint>

namespace eaxa {

#ifdef EAXA_VECTORS

namespace {

constexpr std::int32_t kErrorClip = 8757;
// How often (in samples) the scan checks whether a vector can be given up on.
constexpr int kCheckEvery = 2;

// ---- AVX2: vectors of eight lanes.

constexpr int kNarrow = 8;
constexpr int kNarrowVectors = kScanChoices / kNarrow;

struct NarrowLanes {
    __m256i History;
    __m256i Sum;
    __m256i Down;  // 20 - shift: the distance a code is shifted by
    __m256i Step;  // one code step before the final shift by 8
    __m256i Pair;  // the predictor pair, as two 16-bit halves
};

struct NarrowStep {
    __m256i Want;
    __m256i Twice;   // the wanted value x 2
    __m256i Target;  // the wanted value x 256, plus half a step of the final shift
    bool Scored;
};

[[gnu::target("avx2"), gnu::always_inline]] inline NarrowStep NarrowStepOf(std::span<const std::int16_t, kFrameSamples> x,
                                                                         int valid, int i)
{
    const std::int32_t wanted = x[static_cast<std::size_t>(i)];
    return {_mm256_set1_epi32(wanted), _mm256_set1_epi32(wanted * 2), _mm256_set1_epi32(wanted * 256 + 128), i < valid};
}

// One sample of one vector: the decoder's predictor step in every lane.
[[gnu::target("avx2"), gnu::always_inline]] inline void Advance(NarrowLanes& w, const NarrowStep& s, std::int32_t* codes)
{
    const __m256i lowest = _mm256_set1_epi32(-8);
    const __m256i highest = _mm256_set1_epi32(7);
    const __m256i floor16 = _mm256_set1_epi32(-32768);
    const __m256i ceiling16 = _mm256_set1_epi32(32767);
    const __m256i prediction = _mm256_madd_epi16(w.History, w.Pair);
    __m256i code = _mm256_srav_epi32(_mm256_sub_epi32(s.Target, prediction), w.Down);
    code = _mm256_min_epi32(_mm256_max_epi32(code, lowest), highest);
    const __m256i base = _mm256_add_epi32(prediction, _mm256_sllv_epi32(code, w.Down));
    const __m256i value = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(base, 8), floor16), ceiling16);
    const __m256i valueUp =
        _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(base, w.Step), 8), floor16), ceiling16);
    // The code one up where it exists and its value lies nearer: valueUp - want < want - value,
    // that is value + valueUp < 2 x want (where the first value lies at or above the wanted one,
    // the next lies further above, so that this also says the first lies below).
    const __m256i up =
        _mm256_and_si256(_mm256_cmpgt_epi32(highest, code), _mm256_cmpgt_epi32(s.Twice, _mm256_add_epi32(value, valueUp)));
    const __m256i chosen = _mm256_blendv_epi8(value, valueUp, up);
    code = _mm256_sub_epi32(code, up);
    w.History = _mm256_blend_epi16(_mm256_slli_epi32(w.History, 16), chosen, 0x55);
    _mm256_store_si256(reinterpret_cast<__m256i*>(codes), code);
    if (s.Scored) {
        const __m256i error = _mm256_min_epi32(_mm256_abs_epi32(_mm256_sub_epi32(chosen, s.Want)), _mm256_set1_epi32(kErrorClip));
        w.Sum = _mm256_add_epi32(w.Sum, _mm256_madd_epi16(error, error));
    }
}

// The two groups of four shifts that the scan codes first when only the least error is wanted:
// the likely shift's group and its nearer neighbour.
void LeadingGroups(int likelyShift, int& first, int& second)
{
    first = std::min(likelyShift, 15) / 4;
    second = first == 0 ? 1 : first == 3 ? 2 : (likelyShift % 4 < 2 ? first - 1 : first + 1);
}

[[gnu::target("avx2"), gnu::always_inline]] inline std::int32_t HorizontalMin(__m256i v)
{
    v = _mm256_min_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, 0x4E));
    v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, 0xB1));
    return _mm256_extract_epi32(v, 0);
}

// All 64 choices from one history: eight vectors, two shifts each (a group of four shifts is two
// vectors).
[[gnu::target("avx2")]] void ScanAvx2(std::span<const std::int16_t, kFrameSamples> x, int valid, std::int32_t h1,
                                      std::int32_t h2, int likelyShift, CandidateScan& out) noexcept
{
    NarrowLanes w[kNarrowVectors];
    const __m256i pair = _mm256_setr_epi32(PackedPair(XACoefTable[0].K1, XACoefTable[0].K2), PackedPair(XACoefTable[1].K1, XACoefTable[1].K2),
                                           PackedPair(XACoefTable[2].K1, XACoefTable[2].K2), PackedPair(XACoefTable[3].K1, XACoefTable[3].K2),
                                           PackedPair(XACoefTable[0].K1, XACoefTable[0].K2), PackedPair(XACoefTable[1].K1, XACoefTable[1].K2),
                                           PackedPair(XACoefTable[2].K1, XACoefTable[2].K2), PackedPair(XACoefTable[3].K1, XACoefTable[3].K2));
    for (int v = 0; v < kNarrowVectors; ++v) {
        const int d = 20 - ScanShift(v * kNarrow);
        w[v].History = _mm256_set1_epi32(PackedPair(h1, h2));
        w[v].Sum = _mm256_setzero_si256();
        w[v].Down = _mm256_setr_epi32(d, d, d, d, d - 1, d - 1, d - 1, d - 1);
        w[v].Step = _mm256_sllv_epi32(_mm256_set1_epi32(1), w[v].Down);
        w[v].Pair = pair;
    }
    const auto codesAt = [&](int i, int v) { return &out.Codes[static_cast<std::size_t>(i)][static_cast<std::size_t>(v * kNarrow)]; };
    if (likelyShift < 0) {
        for (int i = 0; i < kFrameSamples; ++i) {
            const NarrowStep s = NarrowStepOf(x, valid, i);
#pragma GCC unroll 8
            for (int v = 0; v < kNarrowVectors; ++v)
                Advance(w[v], s, codesAt(i, v));
        }
    } else {
        // The likely shift's group and its nearer neighbour first, in full: their least error
        // bounds the winner's, and the other vectors stop once all their lanes pass it.
        int first = 0;
        int second = 0;
        LeadingGroups(likelyShift, first, second);
        const int lead[4] = {2 * first, 2 * first + 1, 2 * second, 2 * second + 1};
        int rest[4];
        for (int v = 0, n = 0; v < kNarrowVectors; ++v)
            if (v / 2 != first && v / 2 != second)
                rest[n++] = v;
        for (int i = 0; i < kFrameSamples; ++i) {
            const NarrowStep s = NarrowStepOf(x, valid, i);
#pragma GCC unroll 4
            for (const int v : lead)
                Advance(w[v], s, codesAt(i, v));
        }
        const __m256i bound = _mm256_set1_epi32(
            HorizontalMin(_mm256_min_epi32(_mm256_min_epi32(w[lead[0]].Sum, w[lead[1]].Sum), _mm256_min_epi32(w[lead[2]].Sum, w[lead[3]].Sum))));
        bool open[4] = {true, true, true, true};
        for (int i = 0; i < kFrameSamples && (open[0] || open[1] || open[2] || open[3]); ++i) {
            const NarrowStep s = NarrowStepOf(x, valid, i);
            for (int n = 0; n < 4; ++n) {
                if (!open[n])
                    continue;
                Advance(w[rest[n]], s, codesAt(i, rest[n]));
                if (i % kCheckEvery == kCheckEvery - 1)
                    open[n] = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(w[rest[n]].Sum, bound))) != 0xFF;
            }
        }
    }
    __m256i sum[kNarrowVectors];
    __m256i history[kNarrowVectors];
    for (int v = 0; v < kNarrowVectors; ++v) {
        sum[v] = w[v].Sum;
        history[v] = w[v].History;
    }
    __m256i least = sum[0];
    for (int v = 1; v < kNarrowVectors; ++v)
        least = _mm256_min_epi32(least, sum[v]);
    out.Least = HorizontalMin(least);
    least = _mm256_set1_epi32(out.Least);
    out.WithLeast = 0;
    for (int v = 0; v < kNarrowVectors; ++v) {
        const auto at = static_cast<std::size_t>(v * kNarrow);
        const auto equal = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(sum[v], least))));
        out.WithLeast |= std::uint64_t{equal} << at;
        _mm256_store_si256(reinterpret_cast<__m256i*>(&out.Error[at]), sum[v]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(&out.H1[at]), _mm256_srai_epi32(_mm256_slli_epi32(history[v], 16), 16));
        _mm256_store_si256(reinterpret_cast<__m256i*>(&out.H2[at]), _mm256_srai_epi32(history[v], 16));
    }
}

// ---- AVX-512: four vectors of sixteen lanes, four shifts each, and mask registers for the
// choice of code.

constexpr int kWide = 16;
constexpr int kWideVectors = kScanChoices / kWide;

struct WideLanes {
    __m512i History;
    __m512i Sum;
    __m512i Down;  // 20 - shift: the distance a code is shifted by
    __m512i Step;  // one code step before the final shift by 8
    __m512i Pair;  // the predictor pair, as two 16-bit halves
};

struct WideStep {
    __m512i Want;
    __m512i Twice;   // the wanted value x 2
    __m512i Target;  // the wanted value x 256, plus half a step of the final shift
    bool Scored;
};

// One sample of one vector: the decoder's predictor step in every lane.
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline void Advance(WideLanes& w, const WideStep& s, std::int32_t* codes)
{
    const __m512i lowest = _mm512_set1_epi32(-8);
    const __m512i highest = _mm512_set1_epi32(7);
    const __m512i floor16 = _mm512_set1_epi32(-32768);
    const __m512i ceiling16 = _mm512_set1_epi32(32767);
    const __m512i prediction = _mm512_madd_epi16(w.History, w.Pair);
    __m512i code = _mm512_srav_epi32(_mm512_sub_epi32(s.Target, prediction), w.Down);
    code = _mm512_min_epi32(_mm512_max_epi32(code, lowest), highest);
    const __m512i base = _mm512_add_epi32(prediction, _mm512_sllv_epi32(code, w.Down));
    const __m512i value = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(base, 8), floor16), ceiling16);
    const __m512i valueUp =
        _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(_mm512_add_epi32(base, w.Step), 8), floor16), ceiling16);
    // The code one up where it exists and its value lies nearer (as for AVX2 above).
    const __mmask16 up =
        _mm512_mask_cmplt_epi32_mask(_mm512_cmplt_epi32_mask(code, highest), _mm512_add_epi32(value, valueUp), s.Twice);
    const __m512i chosen = _mm512_mask_blend_epi32(up, value, valueUp);
    code = _mm512_mask_add_epi32(code, up, code, _mm512_set1_epi32(1));
    w.History = _mm512_mask_blend_epi16(0x55555555u, _mm512_slli_epi32(w.History, 16), chosen);
    _mm512_store_si512(codes, code);
    if (s.Scored) {
        const __m512i error = _mm512_min_epi32(_mm512_abs_epi32(_mm512_sub_epi32(chosen, s.Want)), _mm512_set1_epi32(kErrorClip));
        w.Sum = _mm512_add_epi32(w.Sum, _mm512_madd_epi16(error, error));
    }
}

[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline WideStep StepOf(std::span<const std::int16_t, kFrameSamples> x,
                                                                            int valid, int i)
{
    const std::int32_t wanted = x[static_cast<std::size_t>(i)];
    return {_mm512_set1_epi32(wanted), _mm512_set1_epi32(wanted * 2), _mm512_set1_epi32(wanted * 256 + 128), i < valid};
}

[[gnu::target("avx512f,avx512bw")]] void ScanAvx512(std::span<const std::int16_t, kFrameSamples> x, int valid,
                                                    std::int32_t h1, std::int32_t h2, int likelyShift,
                                                    CandidateScan& out) noexcept
{
    const __m512i pair = _mm512_set4_epi32(PackedPair(XACoefTable[3].K1, XACoefTable[3].K2), PackedPair(XACoefTable[2].K1, XACoefTable[2].K2),
                                           PackedPair(XACoefTable[1].K1, XACoefTable[1].K2), PackedPair(XACoefTable[0].K1, XACoefTable[0].K2));
    WideLanes w[kWideVectors];
    for (int g = 0; g < kWideVectors; ++g) {
        const int d = 20 - ScanShift(g * kWide);
        w[g].History = _mm512_set1_epi32(PackedPair(h1, h2));
        w[g].Sum = _mm512_setzero_si512();
        w[g].Down = _mm512_setr_epi32(d, d, d, d, d - 1, d - 1, d - 1, d - 1, d - 2, d - 2, d - 2, d - 2, d - 3, d - 3, d - 3, d - 3);
        w[g].Step = _mm512_sllv_epi32(_mm512_set1_epi32(1), w[g].Down);
        w[g].Pair = pair;
    }
    const auto codesAt = [&](int i, int g) { return &out.Codes[static_cast<std::size_t>(i)][static_cast<std::size_t>(g * kWide)]; };

    if (likelyShift < 0) {
        for (int i = 0; i < kFrameSamples; ++i) {
            const WideStep s = StepOf(x, valid, i);
#pragma GCC unroll 4
            for (int g = 0; g < kWideVectors; ++g)
                Advance(w[g], s, codesAt(i, g));
        }
    } else {
        // The vector of the likely shift and its nearer neighbour first, in full: their least
        // error bounds the winner's, and the other two vectors stop once all their lanes pass it.
        int first = 0;
        int second = 0;
        LeadingGroups(likelyShift, first, second);
        int rest[2];
        for (int g = 0, n = 0; g < kWideVectors; ++g)
            if (g != first && g != second)
                rest[n++] = g;
        for (int i = 0; i < kFrameSamples; ++i) {
            const WideStep s = StepOf(x, valid, i);
            Advance(w[first], s, codesAt(i, first));
            Advance(w[second], s, codesAt(i, second));
        }
        const __m512i bound = _mm512_set1_epi32(_mm512_reduce_min_epi32(_mm512_min_epi32(w[first].Sum, w[second].Sum)));
        bool open[2] = {true, true};
        for (int i = 0; i < kFrameSamples && (open[0] || open[1]); ++i) {
            const WideStep s = StepOf(x, valid, i);
            for (int n = 0; n < 2; ++n) {
                if (!open[n])
                    continue;
                Advance(w[rest[n]], s, codesAt(i, rest[n]));
                if (i % kCheckEvery == kCheckEvery - 1)
                    open[n] = _mm512_cmple_epi32_mask(w[rest[n]].Sum, bound) != 0;
            }
        }
    }

    out.Least = _mm512_reduce_min_epi32(_mm512_min_epi32(_mm512_min_epi32(w[0].Sum, w[1].Sum), _mm512_min_epi32(w[2].Sum, w[3].Sum)));
    out.WithLeast = 0;
    for (int g = 0; g < kWideVectors; ++g) {
        const auto at = static_cast<std::size_t>(g * kWide);
        out.WithLeast |= std::uint64_t{_mm512_cmpeq_epi32_mask(w[g].Sum, _mm512_set1_epi32(out.Least))} << at;
        _mm512_store_si512(&out.Error[at], w[g].Sum);
        _mm512_store_si512(&out.H1[at], _mm512_srai_epi32(_mm512_slli_epi32(w[g].History, 16), 16));
        _mm512_store_si512(&out.H2[at], _mm512_srai_epi32(w[g].History, 16));
    }
}

bool Supports(ScanKernel kernel) noexcept
{
    __builtin_cpu_init();
    switch (kernel) {
    case ScanKernel::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    case ScanKernel::Avx2:
        return __builtin_cpu_supports("avx2");
    default:
        return true;
    }
}

} // namespace

bool ScanKernelRuns(ScanKernel kernel) noexcept
{
    static const bool avx512 = Supports(ScanKernel::Avx512);
    static const bool avx2 = Supports(ScanKernel::Avx2);
    return kernel == ScanKernel::Avx512 ? avx512 : kernel == ScanKernel::Avx2 ? avx2 : true;
}

ScanKernel ResolveScanKernel(ScanKernel kernel) noexcept
{
    if (kernel != ScanKernel::Auto)
        return kernel;
    if (ScanKernelRuns(ScanKernel::Avx512))
        return ScanKernel::Avx512;
    if (ScanKernelRuns(ScanKernel::Avx2))
        return ScanKernel::Avx2;
    return ScanKernel::OneAtATime;
}

void ScanCandidates(ScanKernel kernel, std::span<const std::int16_t, kFrameSamples> x, int valid, std::int32_t h1,
                    std::int32_t h2, int likelyShift, CandidateScan& out) noexcept
{
    if (kernel == ScanKernel::Avx512)
        ScanAvx512(x, valid, h1, h2, likelyShift, out);
    else
        ScanAvx2(x, valid, h1, h2, likelyShift, out);
}

#else

bool ScanKernelRuns(ScanKernel kernel) noexcept { return kernel == ScanKernel::Auto || kernel == ScanKernel::OneAtATime; }

ScanKernel ResolveScanKernel(ScanKernel) noexcept { return ScanKernel::OneAtATime; }

void ScanCandidates(ScanKernel, std::span<const std::int16_t, kFrameSamples>, int, std::int32_t, std::int32_t, int,
                    CandidateScan&) noexcept
{
}

#endif

} // namespace eaxa

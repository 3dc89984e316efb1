// The beam over the codes. Each sample's candidates are worked out one at a time, or eight side
// by side with AVX2 (and ranked in one register with AVX-512) where the processor has it (x86,
// not on Windows, as for the pair and shift scan); the ranking is the same in every way, and the
// choice of paths is the same code.
#include "codec/eaxa/XaBeam.h"
#include "codec/eaxa/XaVectors.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace eaxa {

namespace {

// The paths of the beam: each one's error so far and the decoder's history at its end.
struct BeamPaths {
    std::array<std::int64_t, kBeamPaths> Error{};
    std::array<std::int32_t, kBeamPaths> H1{};
    std::array<std::int32_t, kBeamPaths> H2{};
    int Count = 0;
};

// The candidates of one sample: from each path, the code below the wanted value and the one above
// it. Candidate c = 2 x path + (0 below, 1 above).
struct BeamCandidates {
    // Error << 3 | c, or all ones for a candidate that does not exist or passes the bound.
    std::array<std::uint64_t, 2 * kBeamPaths> Key;
    std::array<std::int32_t, 2 * kBeamPaths> Value;
    std::array<std::int32_t, 2 * kBeamPaths> Code;
};

// Orders a and b so that a is the smaller, without a branch.
inline void Order(std::uint64_t& a, std::uint64_t& b)
{
    const std::uint64_t low = std::min(a, b);
    b = std::max(a, b);
    a = low;
}

// Sorts eight keys with a fixed network of 19 exchanges: the beam's ranking of its candidates,
// free of the mispredicted branches that inserting them one by one costs.
inline void SortEight(std::array<std::uint64_t, 8>& k)
{
    constexpr std::array<std::array<std::uint8_t, 2>, 19> kNetwork{{{0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6},
                                                                    {3, 7}, {0, 1}, {2, 3}, {4, 5}, {6, 7}, {2, 4}, {3, 5},
                                                                    {1, 4}, {3, 6}, {1, 2}, {3, 4}, {5, 6}}};
#pragma GCC unroll 19
    for (const auto& [a, b] : kNetwork)
        Order(k[a], k[b]);
}

// The beam's candidates of one sample, one at a time: what the vector kernels work out side by side.
[[gnu::always_inline]] inline void BeamStep(const BeamPaths& paths, XACoefficients k, int shift, std::int32_t want, bool scored, std::int64_t bound,
              BeamCandidates& out)
{
    constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
    out.Key.fill(kNone);
    for (int b = 0; b < paths.Count; ++b) {
        const auto p = static_cast<std::size_t>(b);
        const std::int32_t below = CodeBelow(want, paths.H1[p], paths.H2[p], k, shift);
        for (int j = 0; j < 2; ++j) {
            const auto c = static_cast<std::size_t>(2 * b + j);
            std::int32_t a1 = paths.H1[p];
            std::int32_t a2 = paths.H2[p];
            out.Code[c] = below + j;
            out.Value[c] = DecodeNibble(static_cast<std::uint32_t>(out.Code[c] & 0x0F), shift, k, a1, a2);
            const std::int32_t e = out.Value[c] - want;
            const std::int64_t error = paths.Error[p] + (scored ? std::int64_t{e} * e : 0);
            const bool allowed = out.Code[c] <= 7 && error <= bound;
            out.Key[c] = allowed ? static_cast<std::uint64_t>(error) << 3 | c : kNone;
        }
    }
    SortEight(out.Key);
}

#ifdef EAXA_VECTORS

// The beam's eight candidates: lane c holds candidate c (path c / 2, the code below or above).
// The squared errors are made 64 bits wide by multiplying the even and the odd lanes apart, which
// splits the candidates into those below (even) and above (odd), four paths each.
// The keys come back in two registers, below and above, for the caller to rank.
[[gnu::target("avx2")]] inline void BeamKeysAvx2(const BeamPaths& paths, XACoefficients k, int shift, std::int32_t want,
                                                 bool scored, std::int64_t bound, BeamCandidates& out, __m256i& keysBelow,
                                                 __m256i& keysAbove)
{
    const __m128i down = _mm_cvtsi32_si128(20 - shift);
    // Each path's history in two lanes. Put together in a register from the four values: they were
    // just stored one by one, and a wide load of narrow stores waits for them to reach the cache.
    const __m128i four = _mm_setr_epi32(PackedPair(paths.H1[0], paths.H2[0]), PackedPair(paths.H1[1], paths.H2[1]),
                                        PackedPair(paths.H1[2], paths.H2[2]), PackedPair(paths.H1[3], paths.H2[3]));
    const __m256i histories = _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(four), _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
    const __m256i prediction = _mm256_madd_epi16(histories, _mm256_set1_epi32(PackedPair(k.K1, k.K2)));
    __m256i below = _mm256_sra_epi32(_mm256_sub_epi32(_mm256_set1_epi32(want * 256 + 128), prediction), down);
    below = _mm256_min_epi32(_mm256_max_epi32(below, _mm256_set1_epi32(-8)), _mm256_set1_epi32(7));
    const __m256i code = _mm256_add_epi32(below, _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1));
    const __m256i base = _mm256_add_epi32(prediction, _mm256_sll_epi32(code, down));
    const __m256i value =
        _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(base, 8), _mm256_set1_epi32(-32768)), _mm256_set1_epi32(32767));
    const __m256i e = scored ? _mm256_sub_epi32(value, _mm256_set1_epi32(want)) : _mm256_setzero_si256();
    const __m256i errors = _mm256_setr_epi64x(paths.Error[0], paths.Error[1], paths.Error[2], paths.Error[3]);
    const __m256i errorBelow = _mm256_add_epi64(errors, _mm256_mul_epi32(e, e));
    const __m256i eAbove = _mm256_srli_epi64(e, 32);
    const __m256i errorAbove = _mm256_add_epi64(errors, _mm256_mul_epi32(eAbove, eAbove));
    // Paths that exist, and codes above 7 (only the odd lanes can have them) ruled out.
    const __m256i exists = _mm256_cmpgt_epi64(_mm256_set1_epi64x(paths.Count), _mm256_setr_epi64x(0, 1, 2, 3));
    const __m256i tooHigh = _mm256_shuffle_epi32(_mm256_cmpgt_epi32(code, _mm256_set1_epi32(7)), 0xF5);
    const __m256i boundLanes = _mm256_set1_epi64x(bound);
    const __m256i keepBelow = _mm256_andnot_si256(_mm256_cmpgt_epi64(errorBelow, boundLanes), exists);
    const __m256i keepAbove = _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi64(errorAbove, boundLanes), tooHigh), exists);
    const __m256i none = _mm256_set1_epi64x(-1);
    const __m256i keyBelow = _mm256_or_si256(_mm256_slli_epi64(errorBelow, 3), _mm256_setr_epi64x(0, 2, 4, 6));
    const __m256i keyAbove = _mm256_or_si256(_mm256_slli_epi64(errorAbove, 3), _mm256_setr_epi64x(1, 3, 5, 7));
    keysBelow = _mm256_blendv_epi8(none, keyBelow, keepBelow);
    keysAbove = _mm256_blendv_epi8(none, keyAbove, keepAbove);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.Value.data()), value);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.Code.data()), code);
}

// The candidates ranked, for AVX2: the keys sorted by the network above.
[[gnu::target("avx2")]] inline void BeamStepAvx2(const BeamPaths& paths, XACoefficients k, int shift, std::int32_t want,
                                                 bool scored, std::int64_t bound, BeamCandidates& out)
{
    __m256i below;
    __m256i above;
    BeamKeysAvx2(paths, k, shift, want, scored, bound, out, below, above);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&out.Key[0]), below);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&out.Key[4]), above);
    SortEight(out.Key);
}

// One layer of the bitonic network that sorts eight keys in one register: lane i meets lane
// i ^ distance, and keeps the smaller where its block of `block` lanes sorts upwards and it is
// the pair's lower lane, or sorts downwards and it is the upper one.
constexpr std::uint8_t KeepSmaller(int block, int distance)
{
    std::uint8_t mask = 0;
    for (int i = 0; i < 8; ++i) {
        const bool upwards = (i & block) == 0;
        const bool lower = (i & distance) == 0;
        if (upwards == lower)
            mask = static_cast<std::uint8_t>(mask | 1 << i);
    }
    return mask;
}

[[gnu::target("avx512f"), gnu::always_inline]] inline __m512i BitonicLayer(__m512i v, __m512i partnerIndex, __mmask8 keepSmaller)
{
    const __m512i partner = _mm512_permutexvar_epi64(partnerIndex, v);
    return _mm512_mask_blend_epi64(keepSmaller, _mm512_max_epu64(v, partner), _mm512_min_epu64(v, partner));
}

// The candidates ranked, for AVX-512: the eight keys sorted in one register by a bitonic network
// of six layers, the same order as the network above gives.
[[gnu::target("avx512f")]] inline void BeamStepAvx512(const BeamPaths& paths, XACoefficients k, int shift, std::int32_t want,
                                                      bool scored, std::int64_t bound, BeamCandidates& out)
{
    __m256i below;
    __m256i above;
    BeamKeysAvx2(paths, k, shift, want, scored, bound, out, below, above);
    __m512i keys = _mm512_inserti64x4(_mm512_castsi256_si512(below), above, 1);
    const __m512i one = _mm512_setr_epi64(1, 0, 3, 2, 5, 4, 7, 6);
    const __m512i two = _mm512_setr_epi64(2, 3, 0, 1, 6, 7, 4, 5);
    const __m512i four = _mm512_setr_epi64(4, 5, 6, 7, 0, 1, 2, 3);
    keys = BitonicLayer(keys, one, KeepSmaller(2, 1));
    keys = BitonicLayer(keys, two, KeepSmaller(4, 2));
    keys = BitonicLayer(keys, one, KeepSmaller(4, 1));
    keys = BitonicLayer(keys, four, KeepSmaller(8, 4));
    keys = BitonicLayer(keys, two, KeepSmaller(8, 2));
    keys = BitonicLayer(keys, one, KeepSmaller(8, 1));
    _mm512_storeu_si512(out.Key.data(), keys);
}

#endif

// The beam itself, compiled once with each way of working out a sample's candidates.
template <void (*Step)(const BeamPaths&, XACoefficients, int, std::int32_t, bool, std::int64_t, BeamCandidates&)>
[[gnu::always_inline]] inline int Beam(std::span<const std::int16_t, kFrameSamples> x, int valid, int pair, int shift,
                                       std::int32_t h1, std::int32_t h2, std::int64_t bound,
                                       std::array<BeamEnd, kBeamPaths>& ends)
{
    // Each step's candidates are the two codes around the wanted value from each path, ranked by
    // error and then by their order (path, then code): the kept paths are the first kBeamPaths
    // of distinct history in that ranking, since paths of the same history have the same future.
    constexpr int kCandidates = 2 * kBeamPaths;
    constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
    const XACoefficients k = XACoefTable[static_cast<std::size_t>(pair)];
    std::array<std::array<std::int8_t, kBeamPaths>, kFrameSamples> codes{};
    std::array<std::array<std::uint8_t, kBeamPaths>, kFrameSamples> parent{};
    // Two sets of paths, this sample's and the next one's, which swap places: no copying.
    std::array<BeamPaths, 2> paths{};
    BeamPaths* cur = &paths[0];
    BeamPaths* next = &paths[1];
    cur->Error[0] = 0;
    cur->H1[0] = h1;
    cur->H2[0] = h2;
    cur->Count = 1;
    BeamCandidates step;
    for (int i = 0; i < kFrameSamples; ++i) {
        const std::int32_t want = x[static_cast<std::size_t>(i)];
        const bool scored = i < valid;
        Step(*cur, k, shift, want, scored, bound, step);
        const auto& key = step.Key;
        auto& stepCodes = codes[static_cast<std::size_t>(i)];
        auto& stepParent = parent[static_cast<std::size_t>(i)];
        int nextCount = 0;
        for (int r = 0; r < kCandidates && nextCount < kBeamPaths && key[static_cast<std::size_t>(r)] != kNone; ++r) {
            const auto c = static_cast<std::size_t>(key[static_cast<std::size_t>(r)] & 7);
            const std::int32_t value = step.Value[c];
            const std::int32_t last = cur->H1[c / 2];
            bool twin = false;
            for (int t = 0; t < nextCount; ++t)
                twin |= next->H1[static_cast<std::size_t>(t)] == value && next->H2[static_cast<std::size_t>(t)] == last;
            if (twin)
                continue;
            const auto slot = static_cast<std::size_t>(nextCount++);
            next->Error[slot] = static_cast<std::int64_t>(key[static_cast<std::size_t>(r)] >> 3);
            next->H1[slot] = value;
            next->H2[slot] = last;
            stepCodes[slot] = static_cast<std::int8_t>(step.Code[c]);
            stepParent[slot] = static_cast<std::uint8_t>(c / 2);
        }
        if (nextCount == 0)
            return 0;
        next->Count = nextCount;
        std::swap(cur, next);
    }
    for (int b = 0; b < cur->Count; ++b) {
        const auto p = static_cast<std::size_t>(b);
        BeamEnd& end = ends[p];
        end.Error = cur->Error[p];
        end.H1 = cur->H1[p];
        end.H2 = cur->H2[p];
        int path = b;
        std::array<std::int8_t, kFrameSamples> chosen{};
        for (int i = kFrameSamples - 1; i >= 0; --i) {
            chosen[static_cast<std::size_t>(i)] = codes[static_cast<std::size_t>(i)][static_cast<std::size_t>(path)];
            path = parent[static_cast<std::size_t>(i)][static_cast<std::size_t>(path)];
        }
        for (int i = 0; i < kFrameSamples; ++i)
            PutCode(end.Codes, i, chosen[static_cast<std::size_t>(i)]);
    }
    return cur->Count;
}

#ifdef EAXA_VECTORS
// Flattened: the beam and its steps are compiled into this one function, for AVX2.
[[gnu::target("avx2"), gnu::flatten]] int BeamAvx2(std::span<const std::int16_t, kFrameSamples> x, int valid, int pair, int shift,
                                     std::int32_t h1, std::int32_t h2, std::int64_t bound,
                                     std::array<BeamEnd, kBeamPaths>& ends) noexcept
{
    return Beam<BeamStepAvx2>(x, valid, pair, shift, h1, h2, bound, ends);
}

// The same for AVX-512.
[[gnu::target("avx512f"), gnu::flatten]] int BeamAvx512(std::span<const std::int16_t, kFrameSamples> x, int valid, int pair,
                                                        int shift, std::int32_t h1, std::int32_t h2, std::int64_t bound,
                                                        std::array<BeamEnd, kBeamPaths>& ends) noexcept
{
    return Beam<BeamStepAvx512>(x, valid, pair, shift, h1, h2, bound, ends);
}
#endif

} // namespace

int BeamFrame(ScanKernel kernel, std::span<const std::int16_t, kFrameSamples> x, int valid, int pair, int shift,
              std::int32_t h1, std::int32_t h2, std::int64_t bound, std::array<BeamEnd, kBeamPaths>& ends) noexcept
{
#ifdef EAXA_VECTORS
    if (kernel == ScanKernel::Avx512)
        return BeamAvx512(x, valid, pair, shift, h1, h2, bound, ends);
    if (kernel == ScanKernel::Avx2)
        return BeamAvx2(x, valid, pair, shift, h1, h2, bound, ends);
#else
    (void)kernel;
#endif
    return Beam<BeamStep>(x, valid, pair, shift, h1, h2, bound, ends);
}

} // namespace eaxa

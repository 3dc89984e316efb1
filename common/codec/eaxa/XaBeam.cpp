// The beams side by side. One template holds the beam's arithmetic, written for "lanes": eight in
// AVX2 registers or sixteen in AVX-512 registers (x86, where the build has vector code,
// XaVectors.h), or four in the compiler's portable vectors elsewhere. Each lane keeps its paths in
// slots; at every sample the eight candidates (the code below and above from each slot) are ranked
// by a fixed network of exchanges, so that all lane widths keep the same paths in the same slots.
#include "codec/eaxa/XaBeam.h"
#include "codec/eaxa/XaVectors.h"

#include <algorithm>
#include <utility>

namespace eaxa {

namespace {

// A candidate's key: its error times 8 plus where it came from (the slot x 2, plus 1 for the code
// above), so that no two candidates of a lane rank equal. An error that reaches kNoBeamPath marks
// an empty slot: a path that costs that much is worth nothing, and the sum stops there. A slot
// emptied as a twin holds kNoKey.
constexpr std::int32_t kNoKey = 0x7FFFFFFF;
static_assert(kNoKey >> 3 == kNoBeamPath && kNoBeamPath < (1 << 28));
// Each sample's error is taken as at most this, so that its square stays below 2^28: a sample so
// far off empties its path anyway.
constexpr std::int32_t kErrorClip = 16383;
static_assert(kErrorClip * kErrorClip < (1 << 28) && std::int64_t{kErrorClip + 1} * (kErrorClip + 1) > kNoBeamPath);

// Sorts four keys (with their histories) by five exchanges.
constexpr std::array<std::pair<int, int>, 5> kSortFour{{{0, 1}, {2, 3}, {0, 2}, {1, 3}, {1, 2}}};
// The slot pairs checked for twins (paths of the same history, whose futures are the same).
constexpr std::array<std::pair<int, int>, 6> kSlotPairs{{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};

// The lanes' settings as the kernels load them: the history and the pair as two 16-bit halves,
// and 20 - shift, the distance a code is shifted by. Lanes past the last code nothing of use.
struct LaneSetup {
    alignas(64) std::array<std::int32_t, kMaxBeamLanes> History{};
    alignas(64) std::array<std::int32_t, kMaxBeamLanes> Pair{};
    alignas(64) std::array<std::int32_t, kMaxBeamLanes> Down{};

    explicit LaneSetup(std::span<const BeamLane> lanes)
    {
        Down.fill(20);
        for (std::size_t n = 0; n < lanes.size(); ++n) {
            const XACoefficients k = XACoefTable[lanes[n].Pair % 4u];
            History[n] = PackedPair(lanes[n].H1, lanes[n].H2);
            Pair[n] = PackedPair(k.K1, k.K2);
            Down[n] = 20 - lanes[n].Shift % 16;
        }
    }
};

// ---- Four lanes in the compiler's portable vectors (GCC and clang), for processors where the
// build has no vector code of its own: SSE2 on any x86-64, NEON on ARM.
struct PortableLanes {
    static constexpr int kWidth = 4;
    typedef std::int32_t V __attribute__((vector_size(16)));
    typedef std::uint32_t U __attribute__((vector_size(16)));
    using M = V; // all ones where true

    static V Set(std::int32_t v) { return V{v, v, v, v}; }
    static V Load(const std::int32_t* p) { return V{p[0], p[1], p[2], p[3]}; }
    static void Store(std::int32_t* p, V v)
    {
        for (int k = 0; k < kWidth; ++k)
            p[k] = v[k];
    }
    static void StoreBytes(void* p, V v)
    {
        for (int k = 0; k < kWidth; ++k)
            static_cast<std::uint8_t*>(p)[k] = static_cast<std::uint8_t>(v[k]);
    }
    static V Add(V a, V b) { return a + b; }
    static V Sub(V a, V b) { return a - b; }
    static V Min(V a, V b) { return a < b ? a : b; }
    static V Max(V a, V b) { return a > b ? a : b; }
    static V Abs(V a) { return a < 0 ? -a : a; }
    static V Clamp16(V a) { return Min(Max(a, Set(-32768)), Set(32767)); }
    static V Or(V a, V b) { return a | b; }
    static V ShiftLeft(V a, V n) { return reinterpret_cast<V>(reinterpret_cast<U>(a) << reinterpret_cast<U>(n)); }
    static V ShiftRight(V a, V n) { return a >> n; }
    template <int n>
    static V ShiftLeftBy(V a) { return reinterpret_cast<V>(reinterpret_cast<U>(a) << n); }
    template <int n>
    static V ShiftRightBy(V a) { return a >> n; }
    // The products of the two 16-bit halves, added.
    static V MultiplyPairs(V a, V b) { return ShiftRightBy<16>(ShiftLeftBy<16>(a)) * ShiftRightBy<16>(ShiftLeftBy<16>(b)) + (a >> 16) * (b >> 16); }
    // low's low half and high's high half.
    static V Join(V low, V high) { return (low & 0xFFFF) | (high & static_cast<std::int32_t>(0xFFFF0000u)); }
    static M Greater(V a, V b) { return a > b; }
    static M Equal(V a, V b) { return a == b; }
    static M Either(M a, M b) { return a | b; }
    static M Both(M a, M b) { return a & b; }
    static M OnlyFirst(M a, M b) { return a & ~b; }
    static V Select(M m, V ifNot, V ifSo) { return m ? ifSo : ifNot; }
};

#ifdef EAXA_VECTORS

#define EAXA_LANES_AVX2 [[gnu::target("avx2")]] static inline
#define EAXA_LANES_AVX512 [[gnu::target("avx512f,avx512bw")]] static inline

// ---- Eight lanes in AVX2 registers; a mask is a lane of all ones. The registers are wrapped in
// a struct, which the beam template (built for no instruction set in particular) may hold and
// pass without a vector in its own calling convention.
struct Avx2Lanes {
    static constexpr int kWidth = 8;
    struct V {
        __m256i R;
    };
    using M = V;

    EAXA_LANES_AVX2 V Set(std::int32_t v) { return {_mm256_set1_epi32(v)}; }
    EAXA_LANES_AVX2 V Load(const std::int32_t* p) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))}; }
    EAXA_LANES_AVX2 void Store(std::int32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v.R); }
    EAXA_LANES_AVX2 void StoreBytes(void* p, V v)
    {
        // The low byte of each lane: gathered into the low four bytes of each half, then together.
        const __m256i bytes = _mm256_shuffle_epi8(v.R, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                        0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
        const __m256i joined = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
        _mm_storel_epi64(static_cast<__m128i*>(p), _mm256_castsi256_si128(joined));
    }
    EAXA_LANES_AVX2 V Add(V a, V b) { return {_mm256_add_epi32(a.R, b.R)}; }
    EAXA_LANES_AVX2 V Sub(V a, V b) { return {_mm256_sub_epi32(a.R, b.R)}; }
    EAXA_LANES_AVX2 V Min(V a, V b) { return {_mm256_min_epi32(a.R, b.R)}; }
    EAXA_LANES_AVX2 V Max(V a, V b) { return {_mm256_max_epi32(a.R, b.R)}; }
    EAXA_LANES_AVX2 V Abs(V a) { return {_mm256_abs_epi32(a.R)}; }
    EAXA_LANES_AVX2 V Clamp16(V a) { return {_mm256_min_epi32(_mm256_max_epi32(a.R, _mm256_set1_epi32(-32768)), _mm256_set1_epi32(32767))}; }
    EAXA_LANES_AVX2 V Or(V a, V b) { return {_mm256_or_si256(a.R, b.R)}; }
    EAXA_LANES_AVX2 V ShiftLeft(V a, V n) { return {_mm256_sllv_epi32(a.R, n.R)}; }
    EAXA_LANES_AVX2 V ShiftRight(V a, V n) { return {_mm256_srav_epi32(a.R, n.R)}; }
    template <int n>
    EAXA_LANES_AVX2 V ShiftLeftBy(V a) { return {_mm256_slli_epi32(a.R, n)}; }
    template <int n>
    EAXA_LANES_AVX2 V ShiftRightBy(V a) { return {_mm256_srai_epi32(a.R, n)}; }
    EAXA_LANES_AVX2 V MultiplyPairs(V a, V b) { return {_mm256_madd_epi16(a.R, b.R)}; }
    EAXA_LANES_AVX2 V Join(V low, V high) { return {_mm256_blend_epi16(high.R, low.R, 0x55)}; }
    EAXA_LANES_AVX2 M Greater(V a, V b) { return {_mm256_cmpgt_epi32(a.R, b.R)}; }
    EAXA_LANES_AVX2 M Equal(V a, V b) { return {_mm256_cmpeq_epi32(a.R, b.R)}; }
    EAXA_LANES_AVX2 M Either(M a, M b) { return {_mm256_or_si256(a.R, b.R)}; }
    EAXA_LANES_AVX2 M Both(M a, M b) { return {_mm256_and_si256(a.R, b.R)}; }
    EAXA_LANES_AVX2 M OnlyFirst(M a, M b) { return {_mm256_andnot_si256(b.R, a.R)}; }
    EAXA_LANES_AVX2 V Select(M m, V ifNot, V ifSo) { return {_mm256_blendv_epi8(ifNot.R, ifSo.R, m.R)}; }
};

// ---- Sixteen lanes in AVX-512 registers (wrapped as for AVX2), with mask registers.
struct Avx512Lanes {
    static constexpr int kWidth = 16;
    struct V {
        __m512i R;
    };
    using M = __mmask16;

    EAXA_LANES_AVX512 V Set(std::int32_t v) { return {_mm512_set1_epi32(v)}; }
    EAXA_LANES_AVX512 V Load(const std::int32_t* p) { return {_mm512_loadu_si512(p)}; }
    EAXA_LANES_AVX512 void Store(std::int32_t* p, V v) { _mm512_storeu_si512(p, v.R); }
    EAXA_LANES_AVX512 void StoreBytes(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), _mm512_cvtepi32_epi8(v.R)); }
    EAXA_LANES_AVX512 V Add(V a, V b) { return {_mm512_add_epi32(a.R, b.R)}; }
    EAXA_LANES_AVX512 V Sub(V a, V b) { return {_mm512_sub_epi32(a.R, b.R)}; }
    EAXA_LANES_AVX512 V Min(V a, V b) { return {_mm512_min_epi32(a.R, b.R)}; }
    EAXA_LANES_AVX512 V Max(V a, V b) { return {_mm512_max_epi32(a.R, b.R)}; }
    EAXA_LANES_AVX512 V Abs(V a) { return {_mm512_abs_epi32(a.R)}; }
    EAXA_LANES_AVX512 V Clamp16(V a) { return {_mm512_min_epi32(_mm512_max_epi32(a.R, _mm512_set1_epi32(-32768)), _mm512_set1_epi32(32767))}; }
    EAXA_LANES_AVX512 V Or(V a, V b) { return {_mm512_or_si512(a.R, b.R)}; }
    EAXA_LANES_AVX512 V ShiftLeft(V a, V n) { return {_mm512_sllv_epi32(a.R, n.R)}; }
    EAXA_LANES_AVX512 V ShiftRight(V a, V n) { return {_mm512_srav_epi32(a.R, n.R)}; }
    template <int n>
    EAXA_LANES_AVX512 V ShiftLeftBy(V a) { return {_mm512_slli_epi32(a.R, n)}; }
    template <int n>
    EAXA_LANES_AVX512 V ShiftRightBy(V a) { return {_mm512_srai_epi32(a.R, n)}; }
    EAXA_LANES_AVX512 V MultiplyPairs(V a, V b) { return {_mm512_madd_epi16(a.R, b.R)}; }
    EAXA_LANES_AVX512 V Join(V low, V high) { return {_mm512_mask_blend_epi16(0x55555555u, high.R, low.R)}; }
    EAXA_LANES_AVX512 M Greater(V a, V b) { return _mm512_cmpgt_epi32_mask(a.R, b.R); }
    EAXA_LANES_AVX512 M Equal(V a, V b) { return _mm512_cmpeq_epi32_mask(a.R, b.R); }
    EAXA_LANES_AVX512 M Either(M a, M b) { return static_cast<M>(a | b); }
    EAXA_LANES_AVX512 M Both(M a, M b) { return static_cast<M>(a & b); }
    EAXA_LANES_AVX512 M OnlyFirst(M a, M b) { return static_cast<M>(a & ~b); }
    EAXA_LANES_AVX512 V Select(M m, V ifNot, V ifSo) { return {_mm512_mask_blend_epi32(m, ifNot.R, ifSo.R)}; }
};

#undef EAXA_LANES_AVX2
#undef EAXA_LANES_AVX512

#endif

// ---- The beam, for any lane width: lanes first to first + L::kWidth - 1.

template <class L>
inline void Beam(std::span<const std::int16_t, kFrameSamples> x, int valid, const LaneSetup& setup,
                                        int first, BeamLanesResult& out)
{
    using V = typename L::V;
    using M = typename L::M;
    const auto lane = static_cast<std::size_t>(first);
    const V pair = L::Load(&setup.Pair[lane]);
    const V down = L::Load(&setup.Down[lane]);
    const V step = L::ShiftLeft(L::Set(1), down);
    const V none = L::Set(kNoKey);
    // Slot 0 holds the starting history at no error; the others are empty.
    V key[kBeamPaths];
    V history[kBeamPaths];
    for (int s = 0; s < kBeamPaths; ++s) {
        key[s] = s == 0 ? L::Set(0) : none;
        history[s] = L::Load(&setup.History[lane]);
    }
    for (int i = 0; i < kFrameSamples; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::int32_t wanted = x[at];
        const V want = L::Set(wanted);
        const V target = L::Set(wanted * 256 + 128);
        // Candidate 2 s is the code below the wanted value from slot s, 2 s + 1 the code above.
        // Each half of the candidates is sorted as soon as it is made (fewer registers live).
        V candidate[2 * kBeamPaths];
        V next[2 * kBeamPaths];
#pragma GCC unroll 2
        for (int half = 0; half < 2 * kBeamPaths; half += kBeamPaths) {
#pragma GCC unroll 2
            for (int k = 0; k < kBeamPaths / 2; ++k) {
                const int s = half / 2 + k;
                const V prediction = L::MultiplyPairs(history[s], pair);
                const V below = L::Min(L::Max(L::ShiftRight(L::Sub(target, prediction), down), L::Set(-8)), L::Set(7));
                const V base = L::Add(prediction, L::ShiftLeft(below, down));
                const V value = L::Clamp16(L::template ShiftRightBy<8>(base));
                const V valueUp = L::Clamp16(L::template ShiftRightBy<8>(L::Add(base, step)));
                // An empty slot's error is kNoBeamPath, which its candidates keep.
                V error = L::template ShiftRightBy<3>(key[s]);
                V errorUp = error;
                if (i < valid) {
                    const V e = L::Min(L::Abs(L::Sub(value, want)), L::Set(kErrorClip));
                    const V eUp = L::Min(L::Abs(L::Sub(valueUp, want)), L::Set(kErrorClip));
                    error = L::Min(L::Add(error, L::MultiplyPairs(e, e)), L::Set(kNoBeamPath));
                    errorUp = L::Min(L::Add(errorUp, L::MultiplyPairs(eUp, eUp)), L::Set(kNoBeamPath));
                }
                // There is no code above 7.
                errorUp = L::Select(L::Equal(below, L::Set(7)), errorUp, L::Set(kNoBeamPath));
                const int c = 2 * s;
                candidate[c] = L::Or(L::template ShiftLeftBy<3>(error), L::Set(c));
                candidate[c + 1] = L::Or(L::template ShiftLeftBy<3>(errorUp), L::Set(c + 1));
                const V older = L::template ShiftLeftBy<16>(history[s]);
                next[c] = L::Join(value, older);
                next[c + 1] = L::Join(valueUp, older);
                L::StoreBytes(&out.Below[at][static_cast<std::size_t>(s)][lane], below);
            }
#pragma GCC unroll 5
            for (const auto& [lower, upper] : kSortFour) {
                const int a = lower + half;
                const int b = upper + half;
                const M swap = L::Greater(candidate[a], candidate[b]);
                const V low = L::Min(candidate[a], candidate[b]);
                candidate[b] = L::Max(candidate[a], candidate[b]);
                candidate[a] = low;
                const V h = next[a];
                next[a] = L::Select(swap, h, next[b]);
                next[b] = L::Select(swap, next[b], h);
            }
        }
        // The kBeamPaths smallest keys: the smaller of the first of one sorted half and the last of
        // the other, and so on inwards.
#pragma GCC unroll 4
        for (int s = 0; s < kBeamPaths; ++s) {
            const int a = s;
            const int b = 2 * kBeamPaths - 1 - s;
            const M fromB = L::Greater(candidate[a], candidate[b]);
            key[a] = L::Min(candidate[a], candidate[b]);
            history[a] = L::Select(fromB, next[a], next[b]);
        }
        // Of two slots with the same history the dearer is emptied (an empty slot, whose key is
        // above every path's, stays empty).
#pragma GCC unroll 6
        for (const auto& [a, b] : kSlotPairs) {
            const M twin = L::Equal(history[a], history[b]);
            const M aDearer = L::Greater(key[a], key[b]);
            key[a] = L::Select(L::Both(twin, aDearer), key[a], none);
            key[b] = L::Select(L::OnlyFirst(twin, aDearer), key[b], none);
        }
#pragma GCC unroll 4
        for (int s = 0; s < kBeamPaths; ++s)
            L::StoreBytes(&out.Taken[at][static_cast<std::size_t>(s)][lane], key[s]);
    }
    for (int s = 0; s < kBeamPaths; ++s) {
        const auto slot = static_cast<std::size_t>(s);
        L::Store(&out.Error[slot][lane], L::template ShiftRightBy<3>(key[s]));
        L::Store(&out.H1[slot][lane], L::template ShiftRightBy<16>(L::template ShiftLeftBy<16>(history[s])));
        L::Store(&out.H2[slot][lane], L::template ShiftRightBy<16>(history[s]));
    }
}

#ifdef EAXA_VECTORS
// Flattened: the beam and its arithmetic compiled into one function for each vector width.
[[gnu::target("avx2"), gnu::flatten]] void BeamAvx2(std::span<const std::int16_t, kFrameSamples> x, int valid,
                                                    const LaneSetup& setup, int first, BeamLanesResult& out) noexcept
{
    Beam<Avx2Lanes>(x, valid, setup, first, out);
}

[[gnu::target("avx512f,avx512bw"), gnu::flatten]] void BeamAvx512(std::span<const std::int16_t, kFrameSamples> x, int valid,
                                                                  const LaneSetup& setup, int first, BeamLanesResult& out) noexcept
{
    Beam<Avx512Lanes>(x, valid, setup, first, out);
}
#endif

} // namespace

void BeamLanes(ScanKernel kernel, std::span<const std::int16_t, kFrameSamples> x, int valid,
               std::span<const BeamLane> lanes, BeamLanesResult& out) noexcept
{
    lanes = lanes.first(std::min<std::size_t>(lanes.size(), kMaxBeamLanes));
    const LaneSetup setup(lanes);
    const int count = static_cast<int>(lanes.size());
#ifdef EAXA_VECTORS
    if (kernel == ScanKernel::Avx512) {
        for (int first = 0; first < count; first += Avx512Lanes::kWidth)
            BeamAvx512(x, valid, setup, first, out);
        return;
    }
    if (kernel == ScanKernel::Avx2) {
        for (int first = 0; first < count; first += Avx2Lanes::kWidth)
            BeamAvx2(x, valid, setup, first, out);
        return;
    }
#else
    (void)kernel;
#endif
    for (int first = 0; first < count; first += PortableLanes::kWidth)
        Beam<PortableLanes>(x, valid, setup, first, out);
}

void TraceBeamCodes(const BeamLanesResult& beams, std::span<const BeamPath> paths, std::span<PackedCodes> codes) noexcept
{
    // Eight at a time, the last group filled up with the first path again.
    constexpr std::size_t kGroup = 8;
    for (std::size_t done = 0; done < paths.size(); done += kGroup) {
        std::array<std::size_t, kGroup> lane{};
        std::array<int, kGroup> slot{};
        for (std::size_t n = 0; n < kGroup; ++n) {
            const BeamPath& p = paths[done + n < paths.size() ? done + n : done];
            lane[n] = static_cast<std::size_t>(p.Lane);
            slot[n] = p.Slot;
        }
        std::array<std::array<std::int32_t, kFrameSamples>, kGroup> chosen;
        for (int i = kFrameSamples - 1; i >= 0; --i) {
            const auto at = static_cast<std::size_t>(i);
#pragma GCC unroll 8
            for (std::size_t n = 0; n < kGroup; ++n) {
                const int from = beams.Taken[at][static_cast<std::size_t>(slot[n])][lane[n]] & 7;
                slot[n] = from >> 1;
                chosen[n][at] = beams.Below[at][static_cast<std::size_t>(slot[n])][lane[n]] + (from & 1);
            }
        }
        for (std::size_t n = 0; n < kGroup && done + n < paths.size(); ++n)
            for (std::size_t j = 0; j < codes[done + n].size(); ++j)
                codes[done + n][j] = PackedPairOfCodes(chosen[n][2 * j], chosen[n][2 * j + 1]);
    }
}

} // namespace eaxa

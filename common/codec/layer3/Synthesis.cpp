// Synthesis filterbank. The matrixing V = N S runs as a 32-point DCT-II (even/odd split with
// the odd half through Lee's twiddles), from which the 64 values of V follow by the symmetries
// of N; the windowing reads the ring of past V vectors against the window pre-scaled by 32768.
#include "Synthesis.h"

#include "ConstMath.h"
#include "Lanes.h"

#include <algorithm>
#include <cstddef>

namespace layer3 {
namespace {

// 2 cos((2k + 1) pi / (2N)), k < N/2: Lee's pre-twiddle for the odd half of an N-point DCT-II.
template <std::size_t N> inline constexpr auto kLeeTwiddle = [] {
    std::array<float, N / 2> t{};
    for (std::size_t k = 0; k < N / 2; ++k)
        t[k] = static_cast<float>(2.0 * cmath::Cos(cmath::kPi * static_cast<double>(2 * k + 1) / (2.0 * N)));
    return t;
}();

// out[n] = sum over k of in[k] cos(pi n (2k + 1) / (2N)); T is float or Lanes4.
template <std::size_t N, typename T> void DctII(const T* in, T* out)
{
    if constexpr (N == 1) {
        out[0] = in[0];
    } else {
        constexpr std::size_t H = N / 2;
        std::array<T, H> sum;
        std::array<T, H> diff;
        for (std::size_t k = 0; k < H; ++k) {
            sum[k] = in[k] + in[N - 1 - k];
            diff[k] = (in[k] - in[N - 1 - k]) * kLeeTwiddle<N>[k];
        }
        std::array<T, H> even;
        std::array<T, H> odd;
        DctII<H>(sum.data(), even.data());
        DctII<H>(diff.data(), odd.data());
        // Odd outputs: odd[m] = out[2m + 1] + out[2m - 1], with odd[0] = 2 out[1].
        T previous = 0.5f * odd[0];
        out[0] = even[0];
        out[1] = previous;
        for (std::size_t m = 1; m < H; ++m) {
            out[2 * m] = even[m];
            previous = odd[m] - previous;
            out[2 * m + 1] = previous;
        }
    }
}

// The matrixing of four time slots at once, one in each lane.
[[gnu::flatten]] void Dct32x4(const std::array<Lanes4, 32>& s, std::array<Lanes4, 32>& a)
{
    DctII<32>(s.data(), a.data());
}

// The rest of a step after the matrixing: V into the ring, then the windowing.
void WindowStep(SynthState& state, const std::array<float, 32>& a, std::span<float, 32> out)
{
    // V[0..63] of this step: V[16] = 0, V[16 + i] = -V[16 - i], V[48 + i] = V[48 - i].
    state.Position = static_cast<std::uint8_t>((state.Position + 15) & 15);
    float* v = state.History.data() + 64 * state.Position;
    for (std::size_t j = 0; j < 16; ++j)
        v[j] = a[16 + j];
    v[16] = 0.0f;
    for (std::size_t j = 17; j < 32; ++j)
        v[j] = -a[48 - j];
    for (std::size_t j = 0; j <= 16; ++j)
        v[32 + j] = -a[16 - j];
    for (std::size_t j = 17; j < 32; ++j)
        v[32 + j] = -a[j - 16];

    // Output j = sum over n of V(n steps ago)[32 (n mod 2) + j] D[32 n + j].
    std::array<float, 32> acc{};
    for (std::size_t n = 0; n < 16; ++n) {
        const float* past = state.History.data() + 64 * ((state.Position + n) & 15) + 32 * (n & 1);
        const float* window = kSynthesisWindow.data() + 32 * n;
        for (std::size_t j = 0; j < 32; ++j)
            acc[j] += past[j] * window[j];
    }
    std::copy(acc.begin(), acc.end(), out.begin());
}

} // namespace

[[gnu::flatten]] void Dct32(std::span<const float, 32> s, std::span<float, 32> a) { DctII<32>(s.data(), a.data()); }

void Synthesize(SynthState& state, std::span<const float, 32> subbands, std::span<float, 32> out)
{
    std::array<float, 32> a;
    Dct32(subbands, a);
    WindowStep(state, a, out);
}

void SynthesizeGranule(SynthState& state, std::span<const float, 576> slots, std::span<float, 576> out)
{
    constexpr std::size_t kSlots = 576 / 32;
    for (std::size_t first = 0; first < kSlots; first += 4) {
        const std::size_t count = std::min<std::size_t>(4, kSlots - first);
        std::array<Lanes4, 32> in{};
        for (std::size_t t = 0; t < count; ++t)
            for (std::size_t k = 0; k < 32; ++k)
                in[k].v[t] = slots[32 * (first + t) + k];
        std::array<Lanes4, 32> a;
        Dct32x4(in, a);
        for (std::size_t t = 0; t < count; ++t) {
            std::array<float, 32> slot;
            for (std::size_t n = 0; n < 32; ++n)
                slot[n] = a[n].v[t];
            WindowStep(state, slot, out.subspan(32 * (first + t)).first<32>());
        }
    }
}

} // namespace layer3

// The polyphase synthesis filterbank of ISO/IEC 11172-3: 32 subband samples in, 32 output
// samples out per step, at a full scale of 32768.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace layer3 {

// One channel's filter memory: the last 16 matrixing results V (64 values each) in a ring;
// the newest sits at slot Position, the one n steps older at slot (Position + n) mod 16.
struct SynthState {
    std::array<float, 16 * 64> History{};
    std::uint8_t Position = 1;
};

// a[n] = sum over k of s[k] cos(pi n (2k + 1)/64), n = 0..31: the matrixing's 32-point DCT.
void Dct32(std::span<const float, 32> s, std::span<float, 32> a);

// One step of the synthesis filter for one time slot.
void Synthesize(SynthState& state, std::span<const float, 32> subbands, std::span<float, 32> out);

} // namespace layer3

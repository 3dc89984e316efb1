// EA-XA ADPCM (codec 10): the frame layout and the predictor step that the decoder runs and the
// encoder must reproduce bit for bit. Per channel, frames of 28 samples: either a header byte
// (predictor row in the high nibble, shift in the low) and 14 bytes of 4-bit codes, or an 0xEE
// escape, the two history samples and 28 plain 16-bit big-endian samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace eaxa {

inline constexpr int kFrameSamples = 28;
inline constexpr std::size_t kAdpcmFrameBytes = 15;
inline constexpr std::size_t kPcmFrameBytes = 61;
inline constexpr std::uint8_t kPcmEscape = 0xEE;

// Most channels an EA-XA stream may have: one history slot each.
inline constexpr int kMaxChannels = 6;

// Predictor state of one channel: the last sample and the one before.
struct XAHistorySlot {
    std::int16_t History1 = 0;
    std::int16_t History2 = 0;
};

struct XACoefficients {
    std::int32_t K1;
    std::int32_t K2;
};

// Predictor pairs, applied to the last sample and the one before; rows 4-15 read as row 0.
inline constexpr std::array<XACoefficients, 4> XACoefTable{{{0, 0}, {240, 0}, {460, -208}, {392, -220}}};

// The predictor pair that a frame's header byte selects.
constexpr XACoefficients Coefficients(std::uint8_t header) noexcept
{
    const int predictor = header >> 4;
    return predictor < 4 ? XACoefTable[static_cast<std::size_t>(predictor)] : XACoefTable[0];
}

// One 4-bit code through the predictor: the code scaled by the frame's shift, plus the
// prediction from the last two samples, clamped to 16 bits. Shifts 13 to 15 leave only the
// code's sign.
inline std::int32_t DecodeNibble(std::uint32_t code, int shift, XACoefficients k, std::int32_t& h1,
                                 std::int32_t& h2) noexcept
{
    const std::int32_t t = static_cast<std::int32_t>(code << 28) >> (shift + 8);
    // Only the term of the last sample waits for the previous step; a value out of range is
    // rare, so a branch keeps the clamp off that chain where a conditional move would not.
    std::int32_t v = (h1 * k.K1 + (h2 * k.K2 + t)) >> 8;
    if (static_cast<std::uint32_t>(v + 32768) > 0xFFFFu) [[unlikely]]
        v = v < 0 ? -32768 : 32767;
    h2 = h1;
    h1 = v;
    return v;
}

} // namespace eaxa

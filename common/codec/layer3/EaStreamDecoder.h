// Codec-23 chunks into 16-bit PCM: one SCDl payload (the sample count N, 8 unread bytes, the EA
// frames) through a stream's Layer III decoder, its float samples clipped and truncated.
#pragma once

#include "Layer3Decoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace layer3 {

inline constexpr std::size_t kEaOutSamples = 2304; // samples per channel of one Decode call

// A decoder sample (full scale 32768) as 16 bits: clipped, then truncated toward zero.
// NaN gives -32768.
constexpr std::int16_t ToPcm16(float v) noexcept
{
    // NaN fails the comparison. Written as the processor's maximum and minimum take their
    // operands, so that the conversion loops run on vectors.
    const float low = v > -32768.0f ? v : -32768.0f;
    return static_cast<std::int16_t>(low < 32767.0f ? low : 32767.0f);
}

// Decodes one codec-23 SCDl payload into `pcm` as interleaved samples of `channels` (1 or 2)
// channels, through the float arrays `left` and `right` (kEaOutSamples each). N is trusted when
// its PCM fits in 31 bits and the frames could hold that many samples: the chunk then gives
// exactly N sample frames, silence after the frames run out. Any other N gives what the frames
// decode. Throws what Decode throws for a stream the decoder does not support.
void DecodeEaPayload(Layer3Decoder& decoder, std::span<const std::uint8_t> payload, int channels,
                     std::span<float> left, std::span<float> right, std::vector<std::int16_t>& pcm);

// One codec-23 stream from its header to its end: the decoder, started afresh, and the arrays it
// delivers into.
class EaStreamDecoder {
public:
    enum class Status { Decoded, BadChannelCount };

    EaStreamDecoder() noexcept;

    // Decodes one payload of a stream of `channels` channels into pcm; a channel count other than
    // 1 or 2 gives no samples.
    Status DecodeChunk(std::span<const std::uint8_t> payload, int channels, std::vector<std::int16_t>& pcm);

private:
    Layer3Decoder decoder_;
    std::array<float, kEaOutSamples> left_{};
    std::array<float, kEaOutSamples> right_{};
};

} // namespace layer3

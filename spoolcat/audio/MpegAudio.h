// The glue between a codec-23 audio stream and the Layer III decoder: turns each SCDl payload
// into the chunk's interleaved 16-bit PCM.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace layer3 {
class Layer3Decoder;
}

namespace spoolcat {

inline constexpr std::size_t kMpegOutSamples = 2304; // samples per channel of one Decode call

// A decoder sample (full scale 32768) as 16 bits: clipped, then truncated toward zero.
// NaN gives -32768.
std::int16_t MpegSampleToPcm(float v) noexcept;

// Decodes one codec-23 SCDl payload (the sample count N, 8 unread bytes, the EA frames) into
// `pcm` as interleaved little-endian 16-bit samples of `channels` (1 or 2) channels, through
// the float arrays `left` and `right` of kMpegOutSamples each. A trusted N gives exactly N
// sample frames, silence after the frames run out; an N the payload cannot back gives what
// the frames decode.
void DecodeMpegPayload(layer3::Layer3Decoder& decoder, std::span<const std::uint8_t> payload, int channels,
                       std::span<float> left, std::span<float> right, std::vector<std::uint8_t>& pcm);

} // namespace spoolcat

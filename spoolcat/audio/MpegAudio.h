// The glue between a codec-23 audio stream and its Layer III decoder: set up at the stream's
// header, fed one SCDl payload at a time, released at the stream's end. It turns the decoder's
// float samples into the chunk's interleaved 16-bit PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace layer3 {
class Layer3Decoder;
}

namespace spoolcat {

class TAVISaver;

inline constexpr std::size_t kMpegOutSamples = 2304; // samples per channel of one Decode call

// At an SCHl: releases the stream's decoder, then sets up a new one when the header just read
// gives a decodable codec-23 stream.
void MpegAudioOpen(TAVISaver& state);

// At an SCEl (and wherever a stream's decoder goes): releases the decoder and its arrays.
void MpegAudioClose(TAVISaver& state);

// One codec-23 SCDl payload into PcmBuffer/PcmSize. With no decoder set up the chunk adds nothing.
void DecodeMpegAudio(TAVISaver& state, std::span<const std::uint8_t> payload);

// A decoder sample (full scale 32768) as 16 bits: clipped, then truncated toward zero.
// NaN gives -32768.
std::int16_t MpegSampleToPcm(float v) noexcept;

// Decodes one codec-23 SCDl payload (the sample count N, 8 unread bytes, the EA frames) into
// `pcm` as interleaved samples of `channels` (1 or 2) channels, through the float arrays `left`
// and `right`. N is trusted when its PCM fits in 31 bits and the frames could hold that many
// samples: the chunk then gives exactly N sample frames, silence after the frames run out.
// Any other N gives what the frames decode.
void DecodeMpegPayload(layer3::Layer3Decoder& decoder, std::span<const std::uint8_t> payload, int channels,
                       std::span<float> left, std::span<float> right, std::vector<std::int16_t>& pcm);

} // namespace spoolcat

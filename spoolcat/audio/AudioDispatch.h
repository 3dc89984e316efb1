// The codecs spoolcat decodes and the dispatch of each SCDl payload to the decoder of its codec:
// 10 is EA-XA, 23 the Layer III glue.
#pragma once

#include "codec/eaxa/EaxaDecoder.h"
#include "ea/AudioFormat.h"

#include <cstdint>
#include <span>
#include <vector>

namespace layer3 {
class EaStreamDecoder;
}

namespace spoolcat {

using ea::kCodecEAXA;
using ea::kCodecMpeg;

// Whether a stream's header describes audio that a decoder here takes.
enum class AudioSupport { Decodable, UnknownCodec, UnsupportedChannels };

AudioSupport CheckAudioSupport(std::int32_t codec, std::int32_t channels) noexcept;

// What decoding one stream's payloads needs: its codec, its layout, the EA-XA history and the
// stream's Layer III glue (none while no codec-23 stream is set up).
struct AudioDecoders {
    std::int32_t Codec = kCodecEAXA;
    eaxa::ChunkFormat Layout; // the channel count (both codecs), revision and byte order (EA-XA)
    std::span<eaxa::XAHistorySlot> XaHistory;
    layer3::EaStreamDecoder* Mpeg = nullptr;
};

// Decodes one SCDl payload into pcm (interleaved 16-bit samples). A codec without a decoder here,
// and a codec-23 payload with no glue set up, give no samples.
void DecodeAudioPayload(const AudioDecoders& decoders, std::span<const std::uint8_t> payload,
                        std::vector<std::int16_t>& pcm);

} // namespace spoolcat

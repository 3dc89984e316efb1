// Codec dispatch: 10 is EA-XA, 23 the Layer III glue; every other codec gives an empty chunk.
#include "audio/AudioDispatch.h"

#include "codec/layer3/EaStreamDecoder.h"

namespace spoolcat {

AudioSupport CheckAudioSupport(std::int32_t codec, std::int32_t channels) noexcept
{
    if (codec != kCodecEAXA && codec != kCodecMpeg)
        return AudioSupport::UnknownCodec;
    // The EA-XA history has six slots, Layer III is mono or stereo.
    const std::int32_t most = codec == kCodecMpeg ? 2 : eaxa::kMaxChannels;
    return channels >= 1 && channels <= most ? AudioSupport::Decodable : AudioSupport::UnsupportedChannels;
}

void DecodeAudioPayload(const AudioDecoders& d, std::span<const std::uint8_t> payload, std::vector<std::int16_t>& pcm)
{
    switch (d.Codec) {
    case kCodecEAXA: eaxa::DecodeChunk(d.Layout, payload, d.XaHistory, pcm); break;
    case kCodecMpeg:
        if (d.Mpeg != nullptr)
            d.Mpeg->DecodeChunk(payload, d.Layout.Channels, pcm);
        else
            pcm.clear();
        break;
    default:
        // Nothing decodes it: the chunk adds no samples (and never repeats the previous ones).
        pcm.clear();
        break;
    }
}

} // namespace spoolcat

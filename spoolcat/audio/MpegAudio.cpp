// Codec-23 glue: feeds each SCDl payload to the stream's Layer III decoder and converts the
// float samples it delivers into the chunk's PCM.
#include "MpegAudio.h"

#include "layer3/Layer3Decoder.h"

#include <algorithm>
#include <limits>

namespace spoolcat {
namespace {

inline constexpr std::size_t kFramesOffset = 12; // N (4 bytes), then 8 unread bytes

std::uint32_t LoadSampleCount(std::span<const std::uint8_t> payload) noexcept
{
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < 4 && i < payload.size(); ++i)
        n |= static_cast<std::uint32_t>(payload[i]) << (8 * i);
    return n;
}

// N is trusted when its PCM fits in 31 bits and the frames could hold that many samples
// (a frame of at least one byte per 576 samples).
bool TrustedCount(std::uint32_t n, std::size_t frameBytes, int channels) noexcept
{
    const std::uint64_t bytes = std::uint64_t{n} * 2u * static_cast<std::uint64_t>(channels);
    return bytes <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) &&
           std::uint64_t{n} <= 576u * std::uint64_t{frameBytes};
}

void StoreSample(std::uint8_t* at, float v) noexcept
{
    const auto s = static_cast<std::uint16_t>(MpegSampleToPcm(v));
    at[0] = static_cast<std::uint8_t>(s & 0xFFu);
    at[1] = static_cast<std::uint8_t>(s >> 8);
}

} // namespace

std::int16_t MpegSampleToPcm(float v) noexcept
{
    const float low = v >= -32768.0f ? v : -32768.0f; // NaN fails the comparison
    return static_cast<std::int16_t>(low > 32767.0f ? 32767.0f : low);
}

void DecodeMpegPayload(layer3::Layer3Decoder& decoder, std::span<const std::uint8_t> payload, int channels,
                       std::span<float> left, std::span<float> right, std::vector<std::uint8_t>& pcm)
{
    const std::uint32_t n = LoadSampleCount(payload);
    const auto frames = payload.size() > kFramesOffset ? payload.subspan(kFramesOffset) : payload.subspan(0, 0);
    const bool trusted = TrustedCount(n, frames.size(), channels);
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels);

    pcm.clear();
    if (trusted)
        pcm.resize(std::size_t{n} * frameBytes);
    std::size_t at = 0;
    if (n != 0 && decoder.SetInput(frames, trusted ? static_cast<std::int32_t>(n) : -1) == 0) {
        const std::array<std::span<float>, 2> out{left, channels == 2 ? right : std::span<float>{}};
        while (const std::int32_t k = decoder.Decode(out, static_cast<std::int32_t>(kMpegOutSamples))) {
            const std::size_t count = static_cast<std::size_t>(k);
            if (at + count * frameBytes > pcm.size()) // untrusted counts only: grow with the output
                pcm.resize(std::max(2 * pcm.size(), at + count * frameBytes));
            std::uint8_t* dst = pcm.data() + at;
            if (channels == 2) {
                for (std::size_t i = 0; i < count; ++i, dst += 4) {
                    StoreSample(dst, left[i]);
                    StoreSample(dst + 2, right[i]);
                }
            } else {
                for (std::size_t i = 0; i < count; ++i, dst += 2)
                    StoreSample(dst, left[i]);
            }
            at += count * frameBytes;
        }
    }
    if (!trusted)
        pcm.resize(at);
}

} // namespace spoolcat

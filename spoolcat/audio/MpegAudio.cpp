// Codec-23 glue: the stream's Layer III decoder from SCHl to SCEl, each SCDl payload through it,
// and the conversion of its float samples into the chunk's PCM.
#include "audio/MpegAudio.h"

#include "audio/AudioHeader.h"
#include "codec/layer3/Layer3Decoder.h"
#include "driver/AVISaver.h"
#include "RunError.h"

#include <algorithm>
#include <limits>

namespace spoolcat {
namespace {

inline constexpr std::size_t kFramesOffset = 12; // N (4 bytes), then 8 unread bytes

// N is little-endian in every stream; bytes missing from a short payload read as 0.
std::uint32_t LoadSampleCount(std::span<const std::uint8_t> payload) noexcept
{
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < 4 && i < payload.size(); ++i)
        n |= static_cast<std::uint32_t>(payload[i]) << (8 * i);
    return n;
}

// Every granule takes at least one byte, so frames of b bytes never give more than 576 b samples.
bool TrustedCount(std::uint32_t n, std::size_t frameBytes, int channels) noexcept
{
    const std::uint64_t bytes = std::uint64_t{n} * 2u * static_cast<std::uint64_t>(channels);
    return bytes <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) &&
           std::uint64_t{n} <= 576u * std::uint64_t{frameBytes};
}

} // namespace

void MpegAudioOpen(TAVISaver& s)
{
    MpegAudioClose(s);
    if (s.Codec != kCodecMpeg || !s.AudioSupported)
        return;
    s.MpegLeft.resize(kMpegOutSamples);
    s.MpegRight.resize(kMpegOutSamples);
    s.MpegOut = {s.MpegLeft.data(), s.MpegRight.data()};
    s.MpegDecoder = std::make_unique<layer3::Layer3Decoder>();
    s.MpegDecoder->Init().Reset();
}

void MpegAudioClose(TAVISaver& s)
{
    s.MpegDecoder.reset();
    s.MpegRight = {};
    s.MpegLeft = {};
    s.MpegOut = {};
}

void DecodeMpegAudio(TAVISaver& s, std::span<const std::uint8_t> payload)
{
    if (!s.MpegDecoder || s.Channels < 1 || s.Channels > 2) {
        s.PcmBuffer.clear();
        s.PcmSize = 0;
        return;
    }
    DecodeMpegPayload(*s.MpegDecoder, payload, s.Channels, s.MpegLeft, s.MpegRight, s.PcmBuffer);
    s.PcmSize = static_cast<std::int32_t>(s.PcmBuffer.size() * sizeof(std::int16_t));
}

std::int16_t MpegSampleToPcm(float v) noexcept
{
    // NaN fails the comparison. Written as the processor's maximum and minimum take their
    // operands, so that the conversion loops run on vectors.
    const float low = v > -32768.0f ? v : -32768.0f;
    return static_cast<std::int16_t>(low < 32767.0f ? low : 32767.0f);
}

void DecodeMpegPayload(layer3::Layer3Decoder& decoder, std::span<const std::uint8_t> payload, int channels,
                       std::span<float> left, std::span<float> right, std::vector<std::int16_t>& pcm)
{
    const std::uint32_t n = LoadSampleCount(payload);
    const auto frames = payload.size() > kFramesOffset ? payload.subspan(kFramesOffset) : payload.subspan(0, 0);
    const bool trusted = TrustedCount(n, frames.size(), channels);
    const auto stride = static_cast<std::size_t>(channels);

    // A trusted count sizes the buffer once; its old contents are overwritten below.
    if (trusted)
        pcm.resize(std::size_t{n} * stride);
    else
        pcm.clear();
    std::size_t at = 0;
    // A stream the decoder has no tools for ends the run, the decoder's code kept.
    try {
        if (n != 0 && decoder.SetInput(frames, trusted ? static_cast<std::int32_t>(n) : -1) == layer3::InputStatus::Accepted) {
            const std::array<std::span<float>, 2> out{left, channels == 2 ? right : std::span<float>{}};
            // The chunk's PCM stays within 31 bits of bytes, whatever the frames hold.
            const std::size_t most = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 2 / stride * stride;
            while (const std::int32_t k = decoder.Decode(out, static_cast<std::int32_t>(kMpegOutSamples))) {
                const auto count = std::min(static_cast<std::size_t>(k), (most - at) / stride);
                if (count == 0)
                    break;
                if (at + count * stride > pcm.size()) // untrusted counts only: grow with the output
                    pcm.resize(std::max(std::min(2 * pcm.size(), most), at + count * stride));
                std::int16_t* dst = pcm.data() + at;
                if (channels == 2) {
                    for (std::size_t i = 0; i < count; ++i, dst += 2) {
                        dst[0] = MpegSampleToPcm(left[i]);
                        dst[1] = MpegSampleToPcm(right[i]);
                    }
                } else {
                    for (std::size_t i = 0; i < count; ++i)
                        dst[i] = MpegSampleToPcm(left[i]);
                }
                at += count * stride;
            }
        }
    } catch (const layer3::UnsupportedStream& e) {
        throw RunError(e.what(), e.Code());
    }
    if (trusted)
        std::fill(pcm.begin() + static_cast<std::ptrdiff_t>(at), pcm.end(), std::int16_t{0}); // samples the frames did not give
    else
        pcm.resize(at);
}

} // namespace spoolcat

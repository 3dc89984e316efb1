// The glue between codec-23 chunks and the Layer III decoder.
#include "EaStreamDecoder.h"

#include "ea/ByteOrder.h"

#include <algorithm>
#include <limits>

namespace layer3 {

namespace {

inline constexpr std::size_t kFramesOffset = 12; // N (4 bytes), then 8 unread bytes

// Every granule takes at least one byte, so frames of b bytes never give more than 576 b samples.
bool TrustedCount(std::uint32_t n, std::size_t frameBytes, int channels) noexcept
{
    const std::uint64_t bytes = std::uint64_t{n} * 2u * static_cast<std::uint64_t>(channels);
    return bytes <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) &&
           std::uint64_t{n} <= 576u * std::uint64_t{frameBytes};
}

} // namespace

void DecodeEaPayload(Layer3Decoder& decoder, std::span<const std::uint8_t> payload, int channels,
                     std::span<float> left, std::span<float> right, std::vector<std::int16_t>& pcm)
{
    // N is little-endian in every stream; bytes missing from a short payload read as 0.
    const std::uint32_t n = ea::LoadLE32OrZero(payload);
    const auto frames = payload.size() > kFramesOffset ? payload.subspan(kFramesOffset) : payload.subspan(0, 0);
    const bool trusted = TrustedCount(n, frames.size(), channels);
    const auto stride = static_cast<std::size_t>(channels);

    // A trusted count sizes the buffer once; its old contents are overwritten below.
    if (trusted)
        pcm.resize(std::size_t{n} * stride);
    else
        pcm.clear();
    std::size_t at = 0;
    if (n != 0 && decoder.SetInput(frames, trusted ? static_cast<std::int32_t>(n) : -1) == InputStatus::Accepted) {
        const std::array<std::span<float>, 2> out{left, channels == 2 ? right : std::span<float>{}};
        // The chunk's PCM stays within 31 bits of bytes, whatever the frames hold.
        const std::size_t most = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 2 / stride * stride;
        while (const std::int32_t k = decoder.Decode(out, static_cast<std::int32_t>(kEaOutSamples))) {
            const auto count = std::min(static_cast<std::size_t>(k), (most - at) / stride);
            if (count == 0)
                break;
            if (at + count * stride > pcm.size()) // untrusted counts only: grow with the output
                pcm.resize(std::max(std::min(2 * pcm.size(), most), at + count * stride));
            std::int16_t* dst = pcm.data() + at;
            if (channels == 2) {
                for (std::size_t i = 0; i < count; ++i, dst += 2) {
                    dst[0] = ToPcm16(left[i]);
                    dst[1] = ToPcm16(right[i]);
                }
            } else {
                for (std::size_t i = 0; i < count; ++i)
                    dst[i] = ToPcm16(left[i]);
            }
            at += count * stride;
        }
    }
    if (trusted)
        std::fill(pcm.begin() + static_cast<std::ptrdiff_t>(at), pcm.end(), std::int16_t{0}); // samples the frames did not give
    else
        pcm.resize(at);
}

EaStreamDecoder::EaStreamDecoder() noexcept
{
    decoder_.Init().Reset();
}

EaStreamDecoder::Status EaStreamDecoder::DecodeChunk(std::span<const std::uint8_t> payload, int channels,
                                                     std::vector<std::int16_t>& pcm)
{
    if (channels < 1 || channels > 2) {
        pcm.clear();
        return Status::BadChannelCount;
    }
    DecodeEaPayload(decoder_, payload, channels, left_, right_, pcm);
    return Status::Decoded;
}

} // namespace layer3

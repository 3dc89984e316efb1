// Fuzz target: the Layer III decoder alone. The input is a sample count (32-bit little-endian,
// negative meaning no limit), a byte that says where the frame data splits into two chunks and
// whether the caller takes two channels, then the EA frames. Each chunk is held in a buffer of
// exactly its size, so that any read past the frames is caught.
#include "FuzzSupport.h"

#include "codec/layer3/Layer3Decoder.h"

#include <ea/ByteOrder.h>

#include <vector>

namespace {

constexpr std::int32_t kMaxSamples = 2304;

std::array<float, kMaxSamples> left;
std::array<float, kMaxSamples> right;

void DecodeChunk(layer3::Layer3Decoder& decoder, std::span<const std::uint8_t> bytes, std::int32_t count,
                 bool stereo)
{
    const std::vector<std::uint8_t> frames(bytes.begin(), bytes.end());
    decoder.SetInput(frames, count);
    const std::array<std::span<float>, 2> out{std::span<float>(left), stereo ? std::span<float>(right) : std::span<float>()};
    std::int64_t delivered = 0;
    while (const std::int32_t n = decoder.Decode(out, kMaxSamples)) {
        if (n < 0 || n > kMaxSamples)
            fuzz::Fail("Decode gave " + std::to_string(n) + " samples for a room of " + std::to_string(kMaxSamples));
        delivered += n;
    }
    // Each frame byte holds at most one granule of 576 samples.
    if (delivered > 576 * static_cast<std::int64_t>(frames.size()))
        fuzz::Fail(std::to_string(delivered) + " samples from " + std::to_string(frames.size()) + " bytes");
    if (count >= 0 && delivered > count)
        fuzz::Fail(std::to_string(delivered) + " samples for a count of " + std::to_string(count));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const auto count = static_cast<std::int32_t>(ea::LoadLE32(data));
    const bool stereo = (data[4] & 0x80) != 0;
    const std::span<const std::uint8_t> frames(data + 5, size - 5);
    const std::size_t split = frames.size() * (data[4] & 0x7F) / 0x7F;
    layer3::Layer3Decoder decoder;
    decoder.Init().Reset();
    try {
        DecodeChunk(decoder, frames.first(split), count, stereo);
        DecodeChunk(decoder, frames.subspan(split), count, stereo);
    } catch (const layer3::UnsupportedStream&) {
        // The decoder's error for a stream it has no tools for; none raises it today.
    }
    return 0;
}

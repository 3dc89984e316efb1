// Reads EA's header byte and sizes and applies the PCM block that may follow a granule.
#include "EaFrame.h"

#include "Tables.h"
#include "ea/ByteOrder.h"

namespace layer3 {
namespace {

// Reads the two bytes as big-endian and reinterprets them as two's complement, so 0xFFFE gives -2.
std::int32_t LoadBE16Signed(const std::uint8_t* p) noexcept
{
    return static_cast<std::int16_t>(ea::LoadBE16(p));
}

} // namespace

FrameHeader DecodeHeaderByte(std::uint8_t h) noexcept
{
    FrameHeader header;
    // The byte holds four 2-bit fields, high to low: version index, sample-rate index, channel
    // mode and mode extension.
    header.VersionIndex = static_cast<std::uint8_t>(h >> 6);
    header.SampleRateIndex = static_cast<std::uint8_t>((h >> 4) & 3u);
    header.ChannelMode = static_cast<std::uint8_t>((h >> 2) & 3u);
    header.ModeExtension = static_cast<std::uint8_t>(h & 3u);
    header.Lsf = header.VersionIndex != 3;
    // Index 3 (MPEG-1) and reserved index 1 are both odd, so both read scale factors the MPEG-1
    // way.
    header.Mpeg1Scalefactors = (header.VersionIndex & 1u) != 0;
    header.FrameChannels = header.ChannelMode == 3 ? 1 : 2;
    header.BandRow = static_cast<std::uint8_t>(BandRow(header.VersionIndex, header.SampleRateIndex));
    return header;
}

std::optional<FrameLayout> LayOutFrame(std::span<const std::uint8_t> input, std::size_t granuleBits,
                                       int channels) noexcept
{
    FrameLayout layout;
    // Rounds the granule's bits up to whole bytes; with the lead byte, 1001 bits give 126 + 1 =
    // 127 bytes.
    layout.GranuleBytes = (granuleBits + 7) / 8;
    layout.Bytes = 1 + layout.GranuleBytes;
    if (layout.Bytes > input.size())
        return std::nullopt;
    // With no byte left, or a next byte other than the marker, the frame has no PCM block.
    if (layout.Bytes == input.size() || input[layout.Bytes] != kPcmBlockMarker)
        return layout;

    const auto rest = input.subspan(layout.Bytes);
    // The marker, Offset and Count take 5 bytes, so this check also keeps the subtraction below
    // from wrapping.
    if (rest.size() < 5)
        return std::nullopt;
    PcmBlock block;
    block.Offset = LoadBE16Signed(rest.data() + 1);
    block.Count = LoadBE16Signed(rest.data() + 3);
    // For example, Count 10 in stereo needs 2 × 10 × 2 = 40 bytes.
    const std::size_t sampleBytes =
        block.Count > 0 ? 2 * static_cast<std::size_t>(block.Count) * static_cast<std::size_t>(channels) : 0;
    if (rest.size() - 5 < sampleBytes)
        return std::nullopt;
    block.Samples = rest.subspan(5, sampleBytes);
    layout.Bytes += 5 + sampleBytes;
    layout.Pcm = block;
    return layout;
}

void ApplyPcmBlock(const PcmBlock& block, int channels,
                   std::array<std::array<float, kGranuleLines>, 2>& granulePcm) noexcept
{
    const std::uint8_t* sample = block.Samples.data();
    for (std::int32_t k = 0; k < block.Count; ++k) {
        // With Offset 100, sample frame k lands at 476 + k.
        const std::int32_t position = kGranuleLines - block.Offset + k;
        // The sample pointer advances even for skipped positions, so later frames stay aligned
        // with their channels.
        for (int c = 0; c < channels; ++c, sample += 2)
            if (position >= 0 && position < kGranuleLines)
                granulePcm[static_cast<std::size_t>(c)][static_cast<std::size_t>(position)] =
                    static_cast<float>(LoadBE16Signed(sample));
    }
}

} // namespace layer3

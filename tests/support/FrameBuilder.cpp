// Test support: building EA codec-23 frames in code.
#include "support/FrameBuilder.h"

namespace eatest {

void WriteSideFields(BitWriter& out, const SideFields& side, std::uint32_t part23, bool lsf)
{
    out.Put(part23, 12);
    out.Put(side.bigValues, 9);
    out.Put(side.globalGain, 8);
    out.Put(side.scalefacCompress, lsf ? 9 : 4);
    out.Put(side.windowSwitching, 1);
    if (side.windowSwitching) {
        out.Put(side.blockType, 2);
        out.Put(side.mixedBlock, 1);
        out.Put(side.tableSelect[0], 5);
        out.Put(side.tableSelect[1], 5);
        for (const auto gain : side.subblockGain)
            out.Put(gain, 3);
    } else {
        for (const auto table : side.tableSelect)
            out.Put(table, 5);
        out.Put(side.region0Count, 4);
        out.Put(side.region1Count, 3);
    }
    if (!lsf)
        out.Put(side.preflag, 1);
    out.Put(side.scalefacScale, 1);
    out.Put(side.count1TableB, 1);
}

std::vector<std::uint8_t> BuildFrame(std::uint8_t headerByte, int gr, const std::vector<ChannelPart>& channels,
                                     std::array<std::uint32_t, 2> scfsi)
{
    BitWriter out;
    out.Put(0, 8);
    out.Put(headerByte, 8);
    out.Put(static_cast<std::uint32_t>(gr), 1);
    const bool lsf = (headerByte >> 6) != 3;
    if (gr == 1 && !lsf)
        for (std::size_t ch = 0; ch < channels.size(); ++ch)
            out.Put(scfsi[ch], 4);
    for (const auto& channel : channels)
        WriteSideFields(out, channel.side, static_cast<std::uint32_t>(channel.data.BitCount()), lsf);
    for (const auto& channel : channels) {
        const auto& bytes = channel.data.Bytes();
        for (std::size_t bit = 0; bit < channel.data.BitCount(); ++bit)
            out.Put((bytes[bit / 8] >> (7 - bit % 8)) & 1u, 1);
    }
    return out.Bytes();
}

std::vector<std::uint8_t> SilentFrame(int channels, int gr)
{
    return BuildFrame(channels == 1 ? kMonoHeader : kStereoHeader, gr,
                      std::vector<ChannelPart>(static_cast<std::size_t>(channels)));
}

void AppendPcmBlock(std::vector<std::uint8_t>& frame, std::int16_t offset, std::int16_t count,
                    const std::vector<std::int16_t>& samples)
{
    BitWriter block;
    block.Put(0xEE, 8);
    block.Put(static_cast<std::uint16_t>(offset), 16);
    block.Put(static_cast<std::uint16_t>(count), 16);
    for (const auto s : samples)
        block.Put(static_cast<std::uint16_t>(s), 16);
    frame.insert(frame.end(), block.Bytes().begin(), block.Bytes().end());
}

std::vector<std::uint8_t> StampedFrame(int channels, int gr, int base)
{
    auto frame = SilentFrame(channels, gr);
    std::vector<std::int16_t> samples;
    for (int k = 0; k < 576; ++k)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::int16_t>(c == 0 ? base + k : -(base + k)));
    AppendPcmBlock(frame, 576, 576, samples);
    return frame;
}

Frames Stamped(int channels, int first, int count)
{
    Frames frames;
    for (int g = first; g < first + count; ++g)
        frames.push_back(StampedFrame(channels, g % 2, 576 * g));
    return frames;
}

std::vector<std::int16_t> Ramp(int from, std::size_t count)
{
    std::vector<std::int16_t> v(count);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = static_cast<std::int16_t>(from + static_cast<int>(i));
    return v;
}

} // namespace eatest

// Test support: building EA codec-23 frames in code.
#include "support/FrameBuilder.h"

namespace eatest {

// Field widths add up to 12 + 9 + 8 + 4 + 1 + 22 + 1 + 2 = 59 bits for MPEG-1. With lsf they are
// 12 + 9 + 8 + 9 + 1 + 22 + 2 = 63, since there is no preflag.
void WriteSideFields(BitWriter& out, const SideFields& side, std::uint32_t part23, bool lsf)
{
    out.Put(part23, 12);
    out.Put(side.bigValues, 9);
    out.Put(side.globalGain, 8);
    out.Put(side.scalefacCompress, lsf ? 9 : 4);
    out.Put(side.windowSwitching, 1);
    // Both branches write 22 bits (2+1+5+5+3×3, or 3×5+4+3), so the length depends only on lsf.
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
    // The lead byte is 0 and the header byte follows it; SplitEaFrames and RepackEaToMpeg read the
    // header at byte 1.
    out.Put(0, 8);
    out.Put(headerByte, 8);
    out.Put(static_cast<std::uint32_t>(gr), 1);
    // The top two header bits are the version field: 3 is MPEG-1 (0xC0 >> 6 = 3), and any other
    // value takes the 63-bit layout.
    const bool lsf = (headerByte >> 6) != 3;
    // scfsi goes only into MPEG-1 granule 1, as 4 bits per channel; the readers skip exactly 4 ×
    // channels bits there.
    if (gr == 1 && !lsf)
        for (std::size_t ch = 0; ch < channels.size(); ++ch)
            out.Put(scfsi[ch], 4);
    for (const auto& channel : channels)
        WriteSideFields(out, channel.side, static_cast<std::uint32_t>(channel.data.BitCount()), lsf);
    for (const auto& channel : channels) {
        const auto& bytes = channel.data.Bytes();
        // Copying bit by bit, MSB first, puts each channel's data right after the previous one
        // with no byte alignment in between.
        for (std::size_t bit = 0; bit < channel.data.BitCount(); ++bit)
            out.Put((bytes[bit / 8] >> (7 - bit % 8)) & 1u, 1);
    }
    return out.Bytes();
}

std::vector<std::uint8_t> SilentFrame(int channels, int gr)
{
    // Default ChannelParts have all-zero side fields and empty data, so every part2_3_length
    // written is 0.
    return BuildFrame(channels == 1 ? kMonoHeader : kStereoHeader, gr,
                      std::vector<ChannelPart>(static_cast<std::size_t>(channels)));
}

ChannelPart PatternChannel(SideFields side, const std::vector<ScalePartition>& partitions, int pairs, int loud,
                           unsigned seed)
{
    ChannelPart c;
    side.bigValues = static_cast<std::uint32_t>(pairs);
    side.tableSelect = {1, 1, 1};
    c.side = side;
    // n keeps counting across partitions, so factor values run on from seed through all of them.
    // For slen 2, mod 3 gives 0, 1, 2 and never 3. Widths of 1 or 0 always get 0.
    unsigned n = seed;
    for (const auto& p : partitions)
        for (int k = 0; k < p.count; ++k, ++n)
            c.data.Put(p.slen > 1 ? n % ((1u << p.slen) - 1) : 0u, p.slen);
    // After the first `loud` pairs every pair is "1". Before that the codes cycle by i mod 3: i =
    // 0 "010", i = 1 "0011", i = 2 "00010", i = 3 "011".
    for (int i = 0; i < pairs; ++i) {
        if (i >= loud)
            c.data.PutCode("1"); // (0, 0)
        else if (i % 3 == 0)
            c.data.PutCode(i % 2 ? "011" : "010"); // (1, 0) and its sign
        else if (i % 3 == 1)
            c.data.PutCode(i % 2 ? "0011" : "0010"); // (0, 1) and its sign
        else
            c.data.PutCode(i % 4 ? "00010" : "00001"); // (1, 1) and two signs
    }
    return c;
}

ChannelPart PatternChannelFor(std::uint8_t headerByte, int ch, BlockKind kind, int loud, unsigned intensityScale)
{
    const bool lsf = (headerByte >> 6) != 3;
    // The right channel takes the intensity layout only when ch is 1, the header's mode field
    // (bits 2–3) is 1, and bit 0 is set.
    const bool intensityRight = ch == 1 && ((headerByte >> 2) & 3u) == 1 && (headerByte & 1u);
    SideFields side;
    side.globalGain = 190;
    side.region0Count = 5;
    side.region1Count = 3;
    side.windowSwitching = kind != BlockKind::Long;
    side.blockType = kind == BlockKind::Long ? 0 : 2;
    side.mixedBlock = kind == BlockKind::Mixed;
    side.subblockGain = {0, 1, 2};
    // Only the low bit of intensityScale counts: 2 gives 436 and 3 gives 437.
    side.scalefacCompress = !lsf ? 9 : intensityRight ? 436 + (intensityScale & 1u) : 218;
    // The index follows the enum order Long 0, Short 1, Mixed 2, which selects among the three
    // partition sets below.
    const auto k = static_cast<std::size_t>(kind);
    using P = std::vector<ScalePartition>;
    const std::array<P, 3> mpeg1{P{{11, 2}, {10, 2}}, P{{18, 2}, {18, 2}}, P{{17, 2}, {18, 2}}};
    const std::array<P, 3> plain{P{{6, 2}, {5, 3}, {5, 2}, {5, 2}}, P{{9, 2}, {9, 3}, {9, 2}, {9, 2}},
                                 P{{6, 2}, {9, 3}, {9, 2}, {9, 2}}};
    const std::array<P, 3> intensity{P{{6, 2}, {6, 1}, {6, 2}, {3, 0}}, P{{12, 2}, {9, 1}, {9, 2}, {6, 0}},
                                     P{{6, 2}, {12, 1}, {9, 2}, {6, 0}}};
    // There are always 120 pairs, and seed ch makes the two channels' scale factors differ.
    return PatternChannel(side, !lsf ? mpeg1[k] : intensityRight ? intensity[k] : plain[k], 120, loud,
                          static_cast<unsigned>(ch));
}

void AppendPcmBlock(std::vector<std::uint8_t>& frame, std::int16_t offset, std::int16_t count,
                    const std::vector<std::int16_t>& samples)
{
    BitWriter block;
    // The 5-byte head is marker, offset and count, big-endian. SplitEaFrames reads count from
    // bytes 3–4 in the same order.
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
    // Gives 576 sample frames interleaved by channel, matching the count of 576 passed below, so
    // the block covers the whole granule.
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

// The bit reader, the EA header byte, the side information and the scale factors of MPEG-1 and
// of the lower sample rates.
#include "support/BitWriter.h"

#include "codec/layer3/BitReader.h"
#include "codec/layer3/EaFrame.h"
#include "codec/layer3/SideInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

using layer3::BitReader;

// The reader is limited to bytes 0xA5 0x3C, bits 1010 0101 0011 1100. Three bits give 101 and the
// next seven give 0010100. The peek then shows 111100 without moving the position from 10. The
// final ten bits are 111100 plus four zero bits from past the limit, which sets Overrun.
TEST(BitReader, ReadsMsbFirstAndYieldsZerosPastItsLimit)
{
    // The reader sees only the middle two bytes; the 0xFF around them must never show.
    const std::array<std::uint8_t, 4> buffer{0xFF, 0xA5, 0x3C, 0xFF};
    BitReader bits;
    bits.StartBits(std::span(buffer).subspan(1, 2));
    EXPECT_EQ(bits.GetBits(0), 0u);
    EXPECT_EQ(bits.GetBits(3), 0b101u);
    EXPECT_EQ(bits.GetBits(7), 0b0010100u);
    EXPECT_EQ(bits.PeekBits(6), 0b111100u);
    EXPECT_EQ(bits.BitPosition(), 10u);
    EXPECT_FALSE(bits.Overrun());
    EXPECT_EQ(bits.GetBits(10), 0b1111000000u);
    EXPECT_EQ(bits.BitPosition(), 20u);
    EXPECT_TRUE(bits.Overrun());
    // Reading far past the limit still yields zeros, and the position keeps counting to 45 rather
    // than stopping at 16.
    EXPECT_EQ(bits.GetBits(25), 0u);
    EXPECT_EQ(bits.BitPosition(), 45u);
}

// Over 10100101 00111100 10000001, SeekBits(4) sets an absolute position. It moves back from 13,
// so the next eight bits are 0101 0011, which is 0x53.
TEST(BitReader, SeeksBackAndSkipsForward)
{
    const std::array<std::uint8_t, 3> buffer{0xA5, 0x3C, 0x81};
    BitReader bits;
    bits.StartBits(buffer);
    bits.GetBits(13);
    bits.SeekBits(4);
    EXPECT_EQ(bits.GetBits(8), 0x53u);
    bits.SkipBits(3);
    EXPECT_EQ(bits.BitPosition(), 15u);
    // Bits 15 and 16 span the byte boundary: the last bit of 0x3C is 0 and the first of 0x81 is 1.
    EXPECT_EQ(bits.GetBits(2), 0b01u);
    // A peek of seven followed by a drop of six moves the position only six bits, to 23. The last
    // bit, 1, is left for GetBits.
    bits.PeekBits(7);
    bits.DropBits(6);
    EXPECT_EQ(bits.GetBits(1), 1u);
    EXPECT_EQ(bits.BitPosition(), 24u);
}

// One row per header byte: the expected fields, the channel count and the band row.
struct HeaderCase {
    std::uint8_t byte;
    bool lsf;
    bool reserved;
    int channelMode;
    int modeExtension;
    int channels;
    int bandRow;
};

TEST(HeaderByte, DecodesVersionRateModeAndChannels)
{
    const HeaderCase cases[] = {
        {0xC4, false, false, 1, 0, 2, 3}, // joint stereo without middle/side, 44.1 kHz row
        {0xDC, false, false, 3, 0, 1, 4}, // single channel, 48 kHz row
        {0xE6, false, false, 1, 2, 2, 5}, // joint stereo with middle/side, 32 kHz row
        {0x80, true, false, 0, 0, 2, 0},  // MPEG-2, 22.05 kHz row
        {0x95, true, false, 1, 1, 2, 1},  // MPEG-2, 24 kHz, joint stereo with intensity
        {0x0C, true, false, 3, 0, 1, 6},  // MPEG-2.5, 11.025 kHz row
        {0x2B, true, false, 2, 3, 2, 8},  // MPEG-2.5, 8 kHz row, dual channel
        {0x40, true, true, 0, 0, 2, 0},   // reserved version index
        {0xF0, false, true, 0, 0, 2, 6},  // reserved sample-rate index
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "header byte 0x" << std::hex << int{c.byte});
        const auto h = layer3::DecodeHeaderByte(c.byte);
        EXPECT_EQ(h.Lsf, c.lsf);
        EXPECT_EQ(h.Reserved(), c.reserved);
        EXPECT_EQ(h.ChannelMode, c.channelMode);
        EXPECT_EQ(h.ModeExtension, c.modeExtension);
        EXPECT_EQ(h.FrameChannels, c.channels);
        // The band row of a reserved header is not checked, so the value in that row's table entry
        // does not matter.
        if (!c.reserved) {
            EXPECT_EQ(h.BandRow, c.bandRow);
        }
    }
}

TEST(SideInfo, ReadsWindowSwitchingFieldsAndRefusesBlockTypeZero)
{
    // The bits are written in side-information order for channel 0. The widths are 12, 9, 8 and 4,
    // then the window-switching flag, a 2-bit block type, the mixed flag, two 5-bit table selects,
    // three 3-bit subblock gains, and the preflag, scalefac_scale and count1 table bits.
    eatest::BitWriter w;
    // Channel 0: mixed short block; channel 1: window switching with the reserved block type 0.
    w.Put(100, 12), w.Put(20, 9), w.Put(150, 8), w.Put(7, 4), w.Put(1, 1);
    w.Put(2, 2), w.Put(1, 1), w.Put(5, 5), w.Put(9, 5), w.Put(1, 3), w.Put(2, 3), w.Put(3, 3);
    w.Put(1, 1), w.Put(1, 1), w.Put(0, 1);
    // Channel 1 sets window switching but leaves the block type 0; zeros fill the rest of its
    // fields.
    w.Put(0, 12), w.Put(0, 9), w.Put(0, 8), w.Put(0, 4), w.Put(1, 1), w.Put(0, 2), w.Put(0, 22);
    BitReader bits;
    bits.StartBits(w.Bytes());
    layer3::GranuleSideInfo side;
    // The reader reports failure for channel 1, but channel 0's fields are already filled and are
    // checked below.
    EXPECT_FALSE(layer3::ReadSideInfo(bits, 2, 0, side));

    const auto& c = side.Channel[0];
    EXPECT_EQ(c.Part23Length, 100);
    EXPECT_EQ(c.BigValues, 20);
    EXPECT_EQ(c.GlobalGain, 150);
    EXPECT_EQ(c.ScalefacCompress, 7);
    EXPECT_TRUE(c.IsMixedShort());
    EXPECT_EQ(c.TableSelect[0], 5);
    EXPECT_EQ(c.TableSelect[1], 9);
    EXPECT_EQ(c.SubblockGain, (std::array<std::uint8_t, 3>{1, 2, 3}));
    // The region counts are not in the written bits. They are the values the reader supplies for a
    // window-switching granule.
    EXPECT_EQ(c.Region0Count, 7);
    EXPECT_EQ(c.Region1Count, 13);
    EXPECT_EQ(c.Preflag, 1);
    EXPECT_EQ(c.ScalefacScale, 1u);
    EXPECT_EQ(c.Count1TableSelect, 0);
}

// The expected bits count is how far ReadScaleFactors moves the reader over an all-zero buffer.
struct ScaleBitsCase {
    const char* name;
    std::uint16_t scalefacCompress;
    bool shortBlock;
    bool mixed;
    int gr;
    layer3::ScfsiFlags scfsi;
    std::size_t bits;
};

TEST(ScaleFactors, ReadTheBitCountsOfSlen)
{
    // Compress 15 gives slen 4/3. Long blocks read 11 bands at slen1 and 10 at slen2, so 44 + 30 =
    // 74. Granule 1 with scfsi {1,0,0,1} reads only groups 1 and 2, bands 6 to 15, so 5 × 4 + 5 ×
    // 3 = 35. Mixed blocks read 8 long bands and 9 short factors at slen1, then 18 at slen2.
    const ScaleBitsCase cases[] = {
        {"compress 0 reads nothing", 0, false, false, 0, {}, 0},
        {"long, slen 4/3", 15, false, false, 0, {}, 11 * 4 + 10 * 3},
        {"long, slen 3/0", 4, false, false, 0, {}, 11 * 3},
        {"granule 1 reuses all groups", 15, false, false, 1, {1, 1, 1, 1}, 0},
        {"granule 1 reuses groups 0 and 3", 15, false, false, 1, {1, 0, 0, 1}, 5 * 4 + 5 * 3},
        {"granule 0 ignores scfsi", 15, false, false, 0, {1, 1, 1, 1}, 74},
        {"pure short, slen 4/3", 15, true, false, 0, {}, 18 * 4 + 18 * 3},
        {"mixed, slen 4/3", 15, true, true, 0, {}, 8 * 4 + 9 * 4 + 18 * 3},
        {"short blocks ignore scfsi", 9, true, false, 1, {1, 1, 1, 1}, 18 * 2 + 18 * 2},
    };
    // 32 zero bytes cover the largest case (126 bits), so only the bit count matters, never the
    // values.
    const std::array<std::uint8_t, 32> zeros{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer3::ChannelSideInfo side;
        side.ScalefacCompress = c.scalefacCompress;
        side.WindowSwitching = c.shortBlock;
        side.BlockType = c.shortBlock ? 2 : 0;
        side.MixedBlock = c.mixed;
        BitReader bits;
        bits.StartBits(zeros);
        layer3::ChannelScaleFactors scale;
        layer3::ReadScaleFactors(bits, side, c.scfsi, c.gr, scale);
        EXPECT_EQ(bits.BitPosition(), c.bits);
    }
}

TEST(ScaleFactors, GranuleOneKeepsTheGroupsThatScfsiFlags)
{
    layer3::ChannelSideInfo side;
    side.ScalefacCompress = 15; // slen1 4, slen2 3
    eatest::BitWriter first;
    for (int b = 0; b < 21; ++b)
        first.Put(static_cast<std::uint32_t>(b % 7 + 1), b < 11 ? 4 : 3);
    eatest::BitWriter second; // bands 6..15 only, all 0
    // 35 zero bits are exactly what groups 1 and 2 need at slen 4/3.
    second.Put(0, 5 * 4 + 5 * 3);

    layer3::ChannelScaleFactors scale;
    BitReader bits;
    bits.StartBits(first.Bytes());
    layer3::ReadScaleFactors(bits, side, {0, 0, 0, 0}, 0, scale);
    bits.StartBits(second.Bytes());
    // The second granule uses the same scale object, so the flagged groups keep granule 0's
    // values.
    layer3::ReadScaleFactors(bits, side, {1, 0, 0, 1}, 1, scale);

    for (int b = 0; b < 21; ++b) {
        // Groups 0 and 3 cover bands 0 to 5 and 16 to 20.
        const bool kept = b < 6 || b >= 16;
        EXPECT_EQ(scale.LongScale[static_cast<std::size_t>(b)], kept ? b % 7 + 1 : 0) << "band " << b;
    }
    // Bands 21 and 22 are never read and stay zero.
    EXPECT_EQ(scale.LongScale[21], 0);
    EXPECT_EQ(scale.LongScale[22], 0);
}

// MPEG-2/2.5 side information: 63 bits per channel, a 9-bit scalefac_compress, no preflag bit
// (preflag comes from scalefac_compress), no scfsi.
TEST(SideInfo, ReadsTheLowerRatesLayout)
{
    eatest::BitWriter w;
    // Channel 0: long block, scalefac_compress 505 (preflag); channel 1: short block, 505 again,
    // but as the right channel of an intensity-stereo frame (no preflag).
    for (int ch = 0; ch < 2; ++ch) {
        // 12 + 9 + 8 + 9 bits, with the 9-bit scalefac_compress of the lower rates.
        w.Put(300, 12), w.Put(40, 9), w.Put(170, 8), w.Put(505, 9);
        if (ch == 0)
            w.Put(0, 1), w.Put(3, 5), w.Put(5, 5), w.Put(7, 5), w.Put(9, 4), w.Put(2, 3);
        else
            w.Put(1, 1), w.Put(2, 2), w.Put(0, 1), w.Put(4, 5), w.Put(6, 5), w.Put(1, 3), w.Put(0, 3), w.Put(7, 3);
        // scalefac_scale is 1; the count1 table bit is the channel index, so the two channels
        // differ there.
        w.Put(1, 1), w.Put(ch, 1);
    }
    for (const bool intensity : {false, true}) {
        SCOPED_TRACE(intensity ? "intensity stereo" : "no intensity stereo");
        BitReader bits;
        bits.StartBits(w.Bytes());
        layer3::GranuleSideInfo side;
        ASSERT_TRUE(layer3::ReadLsfSideInfo(bits, 2, intensity, side));
        // The reader must stop exactly at the end of both channels, whether or not intensity is
        // set.
        EXPECT_EQ(bits.BitPosition(), layer3::LsfSideInfoBits(2));
        const auto& l = side.Channel[0];
        EXPECT_EQ(l.Part23Length, 300);
        EXPECT_EQ(l.ScalefacCompress, 505);
        EXPECT_EQ(l.TableSelect, (std::array<std::uint8_t, 3>{3, 5, 7}));
        EXPECT_EQ(l.Region0Count, 9);
        EXPECT_EQ(l.Region1Count, 2);
        EXPECT_EQ(l.Preflag, 1);
        EXPECT_EQ(l.ScalefacScale, 1u);
        EXPECT_EQ(l.Count1TableSelect, 0);
        const auto& r = side.Channel[1];
        EXPECT_TRUE(r.IsShort());
        EXPECT_EQ(r.SubblockGain, (std::array<std::uint8_t, 3>{1, 0, 7}));
        // With scalefac_compress 505 the preflag depends only on whether channel 1 is the
        // intensity right channel.
        EXPECT_EQ(r.Preflag, intensity ? 0 : 1);
        EXPECT_EQ(r.Count1TableSelect, 1);
    }
}

struct LsfLayoutCase {
    unsigned scalefacCompress;
    bool intensityRight;
    std::array<std::uint8_t, 4> slen;
    int table;
    bool preflag;
};

// The branches of the 9-bit scalefac_compress, at and around their edges.
TEST(ScaleFactors, LowerRatesScalefacCompress)
{
    // Without intensity, values below 400, 400 to 499, and 500 and up select tables 0, 1 and 2;
    // only table 2 sets preflag. For the intensity right channel the edges are 360 and 488,
    // selecting tables 3, 4 and 5.
    const LsfLayoutCase cases[] = {
        {0, false, {0, 0, 0, 0}, 0, false},     {399, false, {4, 4, 3, 3}, 0, false},
        {218, false, {2, 3, 2, 2}, 0, false},   {400, false, {0, 0, 0, 0}, 1, false},
        {499, false, {4, 4, 3, 0}, 1, false},   {500, false, {0, 0, 0, 0}, 2, true},
        {511, false, {3, 2, 0, 0}, 2, true},    {0, true, {0, 0, 0, 0}, 3, false},
        {359, true, {4, 5, 5, 0}, 3, false},    {360, true, {0, 0, 0, 0}, 4, false},
        {487, true, {3, 3, 3, 0}, 4, false},    {488, true, {0, 0, 0, 0}, 5, false},
        {509, true, {3, 1, 0, 0}, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scalefac_compress " << c.scalefacCompress << (c.intensityRight ? " (intensity)" : ""));
        const auto layout = layer3::LsfScalefacLayout(c.scalefacCompress, c.intensityRight);
        EXPECT_EQ(layout.Slen, c.slen);
        EXPECT_EQ(layout.Table, c.table);
        EXPECT_EQ(layout.Preflag, c.preflag);
        // Only the intensity right channel takes an intensity scale, the low bit of
        // scalefac_compress, for example 359 gives 1.
        EXPECT_EQ(layout.IntensityScale, c.intensityRight ? c.scalefacCompress % 2 : 0);
    }
}

// Partition by partition into long bands, short bands window by window, or both for mixed
// blocks; the right channel of intensity stereo notes each band's illegal position.
TEST(ScaleFactors, LowerRatesFillThePartitionsInOrder)
{
    // scalefac_compress 218: slen 2, 3, 2, 2, partition table 0 (long 6 5 5 5, short 9 9 9 9,
    // mixed 6 9 9 9). Scale factor n of the reading order is written as n mod 2^slen.
    const std::array<unsigned, 4> slen{2, 3, 2, 2};
    struct Kind {
        const char* name;
        bool shortBlock, mixed;
        std::array<int, 4> counts;
    };
    const Kind kinds[] = {{"long", false, false, {6, 5, 5, 5}},
                          {"short", true, false, {9, 9, 9, 9}},
                          {"mixed", true, true, {6, 9, 9, 9}}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        eatest::BitWriter w;
        std::vector<std::pair<int, unsigned>> written; // value, slen of each scale factor
        int n = 0;
        for (std::size_t p = 0; p < 4; ++p)
            for (int k = 0; k < kind.counts[p]; ++k, ++n) {
                // Taking n mod 2^slen keeps every value within its width while making neighbouring
                // factors differ.
                const auto value = static_cast<unsigned>(n) % (1u << slen[p]);
                w.Put(value, slen[p]);
                written.emplace_back(static_cast<int>(value), slen[p]);
            }
        layer3::ChannelSideInfo side;
        side.ScalefacCompress = 218;
        side.WindowSwitching = kind.shortBlock;
        side.BlockType = kind.shortBlock ? 2 : 0;
        side.MixedBlock = kind.mixed;
        BitReader bits;
        bits.StartBits(w.Bytes());
        layer3::ChannelScaleFactors scale;
        layer3::ReadLsfScaleFactors(bits, side, false, scale);
        // The reader must consume exactly the bits written, 6·2 + 5·3 + 5·2 + 5·2 = 47 for long
        // blocks.
        EXPECT_EQ(bits.BitPosition(), w.BitCount());
        // Mixed blocks read 6 long bands before the short ones; pure short blocks read none.
        const int longCount = kind.shortBlock ? (kind.mixed ? 6 : 0) : 21;
        for (int i = 0; i < static_cast<int>(written.size()); ++i) {
            const auto [value, bitsWide] = written[static_cast<std::size_t>(i)];
            // The illegal position is the all-ones value of the factor's width, for example 7 for
            // slen 3.
            const auto illegal = static_cast<int>((1u << bitsWide) - 1);
            if (i < longCount) {
                EXPECT_EQ(scale.LongScale[static_cast<std::size_t>(i)], value) << "long band " << i;
                EXPECT_EQ(scale.LongIllegal[static_cast<std::size_t>(i)], illegal) << "long band " << i;
            } else {
                const int s = i - longCount;
                // Short factors run window by window within each band. Mixed blocks start at short
                // band 3, so factor i = 6 of a mixed block lands in band 3, window 0.
                const auto band = static_cast<std::size_t>((kind.mixed ? 3 : 0) + s / 3);
                EXPECT_EQ(scale.ShortScale[static_cast<std::size_t>(s % 3)][band], value) << "short band " << band;
                EXPECT_EQ(scale.ShortIllegal[band], illegal) << "short band " << band;
            }
        }
        // Long band 21 and short band 12 lie beyond every partition and must stay zero.
        EXPECT_EQ(scale.LongScale[21], 0);
        EXPECT_EQ(scale.ShortScale[2][12], 0);
    }
}

} // namespace

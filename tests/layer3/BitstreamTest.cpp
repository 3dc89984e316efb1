// The bit reader, the EA header byte, the side information and the scale factors.
#include "support/BitWriter.h"

#include "codec/layer3/BitReader.h"
#include "codec/layer3/EaFrame.h"
#include "codec/layer3/SideInfo.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using layer3::BitReader;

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
    EXPECT_EQ(bits.GetBits(25), 0u);
    EXPECT_EQ(bits.BitPosition(), 45u);
}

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
    EXPECT_EQ(bits.GetBits(2), 0b01u);
    bits.PeekBits(7);
    bits.DropBits(6);
    EXPECT_EQ(bits.GetBits(1), 1u);
    EXPECT_EQ(bits.BitPosition(), 24u);
}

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
        {0x80, true, false, 0, 0, 2, 0},  // MPEG-2
        {0x0C, true, false, 3, 0, 1, 0},  // MPEG-2.5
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
        if (!c.reserved && !c.lsf) {
            EXPECT_EQ(h.BandRow, c.bandRow);
        }
    }
}

TEST(SideInfo, ReadsWindowSwitchingFieldsAndRefusesBlockTypeZero)
{
    eatest::BitWriter w;
    // Channel 0: mixed short block; channel 1: window switching with the reserved block type 0.
    w.Put(100, 12), w.Put(20, 9), w.Put(150, 8), w.Put(7, 4), w.Put(1, 1);
    w.Put(2, 2), w.Put(1, 1), w.Put(5, 5), w.Put(9, 5), w.Put(1, 3), w.Put(2, 3), w.Put(3, 3);
    w.Put(1, 1), w.Put(1, 1), w.Put(0, 1);
    w.Put(0, 12), w.Put(0, 9), w.Put(0, 8), w.Put(0, 4), w.Put(1, 1), w.Put(0, 2), w.Put(0, 22);
    BitReader bits;
    bits.StartBits(w.Bytes());
    layer3::GranuleSideInfo side;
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
    EXPECT_EQ(c.Region0Count, 7);
    EXPECT_EQ(c.Region1Count, 13);
    EXPECT_EQ(c.Preflag, 1);
    EXPECT_EQ(c.ScalefacScale, 1u);
    EXPECT_EQ(c.Count1TableSelect, 0);
}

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
    second.Put(0, 5 * 4 + 5 * 3);

    layer3::ChannelScaleFactors scale;
    BitReader bits;
    bits.StartBits(first.Bytes());
    layer3::ReadScaleFactors(bits, side, {0, 0, 0, 0}, 0, scale);
    bits.StartBits(second.Bytes());
    layer3::ReadScaleFactors(bits, side, {1, 0, 0, 1}, 1, scale);

    for (int b = 0; b < 21; ++b) {
        const bool kept = b < 6 || b >= 16;
        EXPECT_EQ(scale.LongScale[static_cast<std::size_t>(b)], kept ? b % 7 + 1 : 0) << "band " << b;
    }
    EXPECT_EQ(scale.LongScale[21], 0);
    EXPECT_EQ(scale.LongScale[22], 0);
}

} // namespace

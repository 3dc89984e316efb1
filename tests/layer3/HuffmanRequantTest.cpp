// Huffman decoding and requantisation of one channel's spectrum.
#include "support/BitWriter.h"

#include "codec/layer3/Huffman.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using layer3::BitReader;
using layer3::ChannelSideInfo;
using Lines = std::array<float, layer3::kGranuleLines>;

// Every field keeps its default except global gain. At 210, the gain factor 2^((210 − 210)/4) is
// 1, so each decoded value x comes out as sign(x)·|x|^(4/3).
ChannelSideInfo UnitGainSide()
{
    ChannelSideInfo side;
    side.GlobalGain = 210; // gain 1.0
    return side;
}

// Decodes `data` (bits from position 0) with part2_3 length `part23`; returns the reader's end.
std::size_t Decode(const eatest::BitWriter& data, const ChannelSideInfo& side, std::size_t part23, Lines& lines)
{
    // Filling every line with 99 makes any line the decoder leaves unwritten fail the zero checks.
    lines.fill(99.0f);
    BitReader bits;
    bits.StartBits(data.Bytes());
    layer3::DecodeSpectrum(bits, side, 3, part23, lines);
    // Returning the reader's position lets each test check that decoding stops exactly at
    // `part23`.
    return bits.BitPosition();
}

TEST(DecodeSpectrum, NoBitsGiveSilence)
{
    Lines lines;
    // With no bits and big_values 0, nothing is read, and all lines must still be written as zero.
    EXPECT_EQ(Decode({}, UnitGainSide(), 0, lines), 0u);
    for (float v : lines)
        ASSERT_EQ(v, 0.0f);
}

TEST(DecodeSpectrum, EscapedPairOfTable16AndUnitGain)
{
    auto side = UnitGainSide();
    side.BigValues = 3;
    side.TableSelect = {16, 1, 0};
    side.Region0Count = 0; // region 1 from line 4 (44.1 kHz)
    side.Region1Count = 0;
    eatest::BitWriter data;
    data.PutCode("000001011"); // (15, 3)
    data.Put(1, 1);            // linbits: x = 16
    data.Put(0, 1);            // x positive
    data.Put(1, 1);            // y negative
    data.PutCode("1");         // (0, 0)
    data.PutCode("01");        // region 1, table 1: (1, 0), then x's sign
    data.Put(0, 1);
    Lines lines;
    EXPECT_EQ(Decode(data, side, data.BitCount(), lines), data.BitCount());
    EXPECT_NEAR(lines[0], 40.3175, 1e-4);  // 16^(4/3)
    EXPECT_NEAR(lines[1], -4.32675, 1e-5); // -(3^(4/3))
    EXPECT_EQ(lines[2], 0.0f);
    EXPECT_EQ(lines[3], 0.0f);
    EXPECT_EQ(lines[4], 1.0f);
    for (std::size_t i = 5; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], 0.0f) << i;
}

struct QuadCase {
    const char* name;
    std::size_t part23;
    float line4;
};

TEST(DecodeSpectrum, QuadrupleRunningPastTheEndIsDropped)
{
    // Table B: "1111" is (0,0,0,0); "0111" is v = 1, followed by its sign bit.
    eatest::BitWriter data;
    data.PutCode("1111");
    data.PutCode("0111");
    data.Put(1, 1);
    // These bits stand for the next channel's data and must not be consumed past `part23`.
    data.Put(0xFFFF, 16); // bits of whatever follows the channel
    const QuadCase cases[] = {
        {"sign bit past the end", 8, 0.0f},
        {"quadruple ends at the end", 9, -1.0f},
        {"unread bits before the end are passed over", 9 + 13, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto side = UnitGainSide();
        side.Count1TableSelect = 1;
        Lines lines;
        EXPECT_EQ(Decode(data, side, c.part23, lines), c.part23);
        EXPECT_EQ(lines[4], c.line4);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i != 4) {
                ASSERT_EQ(lines[i], 0.0f) << i;
            }
        }
    }
}

TEST(DecodeSpectrum, OutOfRangeBigValuesAndRegionsStayInsideTheSpectrum)
{
    // big_values 511 and region counts past band 21: table 0 everywhere reads no bits.
    auto side = UnitGainSide();
    // big_values 511 would mean 1022 lines, beyond the 576 available. Decoding must stop at the
    // spectrum's end, leaving no count1 region, and pass over the 16 data bits to reach `part23`.
    side.BigValues = 511;
    side.Region0Count = 15;
    side.Region1Count = 7;
    side.TableSelect = {0, 0, 0};
    eatest::BitWriter data;
    data.Put(0x5A5A, 16);
    Lines lines;
    EXPECT_EQ(Decode(data, side, 16, lines), 16u);
    for (float v : lines)
        ASSERT_EQ(v, 0.0f);
}

// `line` is the spectral line checked. `factor` is its expected value after requantising a line
// that held 1.0.
struct RequantizeCase {
    const char* name;
    bool shortBlock;
    bool mixed;
    bool scalefacScale;
    bool preflag;
    std::array<std::uint8_t, 3> subblockGain;
    int longBand;  // band given scale factor 3, or -1
    int shortBand; // short band given scale factor 3 in window 1, or -1
    std::size_t line;
    double factor;
};

TEST(Requantize, ScalesBandsByScaleFactorsAndSubblockGains)
{
    const RequantizeCase cases[] = {
        {"long band factor 2^-1.5", false, false, false, false, {}, 5, -1, 20, std::pow(2.0, -1.5)},
        {"scalefac_scale doubles the exponent", false, false, true, false, {}, 5, -1, 23, std::pow(2.0, -3.0)},
        {"other bands untouched", false, false, false, false, {}, 5, -1, 24, 1.0},
        {"pretab adds 3 to band 17", false, false, false, true, {}, -1, -1, 200, std::pow(2.0, -1.5)},
        {"subblock gain of window 1", true, false, false, false, {0, 2, 0}, -1, -1, 3 * 0 + 4 + 1, std::pow(2.0, -4.0)},
        {"short scale factor and subblock gain", true, false, false, false, {0, 1, 0}, -1, 4, 3 * 16 + 6 + 2,
         std::pow(2.0, -2.0 - 1.5)},
        {"band 12 gets the subblock gain only", true, false, false, false, {0, 0, 3}, -1, -1, 3 * 136 + 2 * 56 + 1,
         std::pow(2.0, -6.0)},
        {"mixed: long band 7 ends at line 35", true, true, false, false, {}, 7, -1, 35, std::pow(2.0, -1.5)},
        {"mixed: long band 8 is short", true, true, false, false, {}, 8, -1, 40, 1.0},
        {"mixed: short band 3 starts at line 36", true, true, false, false, {}, -1, 3, 36 + 4, std::pow(2.0, -1.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChannelSideInfo side;
        side.WindowSwitching = c.shortBlock;
        side.BlockType = c.shortBlock ? 2 : 0;
        side.MixedBlock = c.mixed;
        side.ScalefacScale = c.scalefacScale;
        side.Preflag = c.preflag;
        side.SubblockGain = c.subblockGain;
        layer3::ChannelScaleFactors scale;
        if (c.longBand >= 0)
            scale.LongScale[static_cast<std::size_t>(c.longBand)] = 3;
        if (c.shortBand >= 0)
            scale.ShortScale[1][static_cast<std::size_t>(c.shortBand)] = 3;
        Lines lines;
        // Starting every line at 1.0 makes each result equal the scaling factor alone.
        lines.fill(1.0f);
        layer3::Requantize(side, scale, 3, lines);
        EXPECT_NEAR(lines[c.line], c.factor, 1e-7);
    }
}

} // namespace

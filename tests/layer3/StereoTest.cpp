// Joint stereo (middle/side and intensity), short-block reordering and alias reduction.
#include "codec/layer3/Stereo.h"

#include "codec/layer3/EaFrame.h"
#include "codec/layer3/Tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

using Lines = std::array<float, layer3::kGranuleLines>;

struct StereoCase {
    std::uint8_t header;
    float left;
    float right;
};

TEST(StereoProcess, MiddleSideOnlyInJointStereoWithItsBit)
{
    const StereoCase cases[] = {
        {0xC6, 1.4142135f, 0.0f}, // joint stereo, middle/side
        {0xC4, 1.0f, 1.0f},       // joint stereo, extension 0
        {0xC2, 1.0f, 1.0f},       // plain stereo with extension bit 1
        {0xCA, 1.0f, 1.0f},       // dual channel
        {0x86, 1.4142135f, 0.0f}, // MPEG-2 joint stereo, middle/side
    };
    for (const auto& c : cases) {
        Lines left, right;
        left.fill(1.0f);
        right.fill(1.0f);
        layer3::StereoProcess(layer3::DecodeHeaderByte(c.header), {}, {}, left, right);
        EXPECT_FLOAT_EQ(left[100], c.left) << std::hex << int{c.header};
        EXPECT_FLOAT_EQ(right[100], c.right) << std::hex << int{c.header};
    }
}

layer3::ChannelSideInfo Block(int type, bool mixed);

// Lines of long band b in the header's row.
std::pair<std::size_t, std::size_t> LongBand(std::uint8_t header, int b)
{
    const int row = layer3::DecodeHeaderByte(header).BandRow;
    return {static_cast<std::size_t>(layer3::LongBandStart(row, b)), static_cast<std::size_t>(layer3::LongBandStart(row, b + 1))};
}

struct IntensityCase {
    const char* name;
    std::uint8_t header;
    int position;       // is_pos of band 10 (the right channel's scale factor)
    int illegal;        // MPEG-2: the band's illegal position
    int intensityScale; // MPEG-2: intensity_scale
    float left;         // band 10 after stereo processing, from left 1.0 and right 0
    float right;
    float lowLeft;      // band 5 (right channel non-zero there: not intensity-coded)
    float lowRight;
};

// Long blocks: the bands above the right channel's last non-zero band (5) are intensity-coded.
TEST(StereoProcess, IntensityPositionsOfLongBands)
{
    const float r = 0.70710677f;
    const IntensityCase cases[] = {
        {"MPEG-1 position 0: all right", 0xC5, 0, 0, 0, 0.0f, 1.0f, 1.0f, 1.0f},
        {"MPEG-1 position 2: tan 30 degrees", 0xC5, 2, 0, 0, 0.3660254f, 0.6339746f, 1.0f, 1.0f},
        {"MPEG-1 position 3: halves", 0xC5, 3, 0, 0, 0.5f, 0.5f, 1.0f, 1.0f},
        {"MPEG-1 position 6: all left", 0xC5, 6, 0, 0, 1.0f, 0.0f, 1.0f, 1.0f},
        {"MPEG-1 position 7 is not intensity", 0xC5, 7, 0, 0, 1.0f, 0.0f, 1.0f, 1.0f},
        {"MPEG-1 position 7 with middle/side", 0xC7, 7, 0, 0, r, r, 2 * r, 0.0f},
        {"MPEG-1 position 1 with middle/side below", 0xC7, 1, 0, 0, 0.2113249f, 0.7886751f, 2 * r, 0.0f},
        {"MPEG-2 position 0", 0x85, 0, 7, 0, 1.0f, 1.0f, 1.0f, 1.0f},
        {"MPEG-2 odd position scales the left", 0x85, 1, 7, 0, 0.8408964f, 1.0f, 1.0f, 1.0f},
        {"MPEG-2 even position, intensity_scale 1", 0x85, 4, 7, 1, 1.0f, 0.5f, 1.0f, 1.0f},
        {"MPEG-2 odd position, intensity_scale 1", 0x85, 3, 7, 1, 0.5f, 1.0f, 1.0f, 1.0f},
        {"MPEG-2 illegal position", 0x85, 3, 3, 0, 1.0f, 0.0f, 1.0f, 1.0f},
        {"MPEG-2 illegal position with middle/side", 0x87, 3, 3, 0, r, r, 2 * r, 0.0f},
        {"MPEG-2 position 0 of a 0-bit scale factor", 0x85, 0, 0, 0, 1.0f, 0.0f, 1.0f, 1.0f},
        {"MPEG 2.5 at 8 kHz", 0x25, 2, 7, 0, 1.0f, 0.8408964f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines left, right{};
        left.fill(1.0f);
        const auto [low, lowEnd] = LongBand(c.header, 5);
        std::fill(right.begin(), right.begin() + static_cast<std::ptrdiff_t>(lowEnd), 1.0f);
        layer3::ChannelScaleFactors scale;
        scale.LongScale[10] = static_cast<std::int16_t>(c.position);
        scale.LongIllegal[10] = static_cast<std::uint8_t>(c.illegal);
        scale.IntensityScale = static_cast<std::uint8_t>(c.intensityScale);
        layer3::StereoProcess(layer3::DecodeHeaderByte(c.header), Block(0, false), scale, left, right);
        const auto [from, to] = LongBand(c.header, 10);
        for (std::size_t i = from; i < to; ++i) {
            ASSERT_NEAR(left[i], c.left, 1e-6) << i;
            ASSERT_NEAR(right[i], c.right, 1e-6) << i;
        }
        EXPECT_NEAR(left[low], c.lowLeft, 1e-6);
        EXPECT_NEAR(right[low], c.lowRight, 1e-6);
    }
}

struct TopBandCase {
    const char* name;
    std::uint8_t header;
    int lastNonZeroBand; // of the right channel
    float left;          // band 21, from left 1.0 and right 0, band 20 at position 6 (MPEG-1) or 1
    float right;
};

// Band 21 has no scale factor: it takes band 20's position when band 20 is intensity-coded,
// else a default one (MPEG-1 3, MPEG-2 0).
TEST(StereoProcess, TopLongBandTakesTheBandBelowOrTheDefault)
{
    const TopBandCase cases[] = {
        {"MPEG-1, band 20 intensity-coded", 0xC5, 19, 1.0f, 0.0f},
        {"MPEG-1, band 20 not", 0xC5, 20, 0.5f, 0.5f},
        {"MPEG-2, band 20 intensity-coded", 0x85, 19, 0.8408964f, 1.0f},
        {"MPEG-2, band 20 not", 0x85, 20, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines left, right{};
        left.fill(1.0f);
        const auto [lastFrom, lastTo] = LongBand(c.header, c.lastNonZeroBand);
        right[lastTo - 1] = 1.0f;
        layer3::ChannelScaleFactors scale;
        scale.LongScale[20] = static_cast<std::int16_t>((c.header >> 6) == 3 ? 6 : 1);
        scale.LongIllegal[20] = 7;
        layer3::StereoProcess(layer3::DecodeHeaderByte(c.header), Block(0, false), scale, left, right);
        EXPECT_NEAR(left[575], c.left, 1e-6);
        EXPECT_NEAR(right[575], c.right, 1e-6);
    }
}

// Short blocks: each window has its own intensity-coded bands; in a mixed block the long part
// is intensity-coded only when all three windows are silent above it.
TEST(StereoProcess, IntensityOfShortAndMixedBlocksByWindow)
{
    const int row = 3; // 44.1 kHz
    const auto lines = [&](int band, int window) {
        const int start = layer3::ShortBandStart(row, band);
        const int width = layer3::ShortBandStart(row, band + 1) - start;
        return static_cast<std::size_t>(3 * start + window * width);
    };
    // Position 0 everywhere: an intensity-coded line moves all to the right (left 0, right 1).
    layer3::ChannelScaleFactors scale;
    {
        SCOPED_TRACE("pure short block, window 1 non-zero in band 5");
        Lines left, right{};
        left.fill(1.0f);
        right[lines(5, 1)] = 1.0f;
        layer3::StereoProcess(layer3::DecodeHeaderByte(0xC5), Block(2, false), scale, left, right);
        EXPECT_EQ(left[lines(2, 0)], 0.0f); // window 0: all of it intensity-coded
        EXPECT_EQ(left[lines(2, 1)], 1.0f); // window 1: up to band 5 not
        EXPECT_EQ(left[lines(5, 1) + 1], 1.0f);
        EXPECT_EQ(left[lines(6, 1)], 0.0f);
        EXPECT_EQ(right[lines(6, 1)], 1.0f);
        EXPECT_EQ(left[lines(12, 2)], 0.0f); // band 12 follows band 11 of its window
    }
    {
        SCOPED_TRACE("mixed block, short part non-zero: the long part is not intensity-coded");
        Lines left, right{};
        left.fill(1.0f);
        right[lines(4, 0)] = 1.0f;
        layer3::StereoProcess(layer3::DecodeHeaderByte(0xC5), Block(2, true), scale, left, right);
        EXPECT_EQ(left[0], 1.0f);
        EXPECT_EQ(left[35], 1.0f);
        EXPECT_EQ(left[lines(5, 0)], 0.0f);
        EXPECT_EQ(left[lines(3, 1)], 0.0f);
    }
    {
        SCOPED_TRACE("mixed block, short part silent: long bands above the last non-zero one");
        Lines left, right{};
        left.fill(1.0f);
        right[9] = 1.0f; // long band 2
        layer3::StereoProcess(layer3::DecodeHeaderByte(0xC5), Block(2, true), scale, left, right);
        EXPECT_EQ(left[8], 1.0f);
        EXPECT_EQ(left[11], 1.0f);
        EXPECT_EQ(left[12], 0.0f); // long band 3
        EXPECT_EQ(left[35], 0.0f);
        EXPECT_EQ(left[lines(3, 0)], 0.0f);
    }
    {
        SCOPED_TRACE("MPEG-2 mixed block: each short band and window has its own position");
        const int lowRow = 0; // 22.05 kHz
        const auto low = [&](int band, int window) {
            const int start = layer3::ShortBandStart(lowRow, band);
            const int width = layer3::ShortBandStart(lowRow, band + 1) - start;
            return static_cast<std::size_t>(3 * start + window * width);
        };
        Lines left, right{};
        left.fill(1.0f);
        layer3::ChannelScaleFactors positions;
        positions.ShortIllegal.fill(7);
        positions.LongIllegal.fill(7);
        positions.ShortScale[1][4] = 1; // odd: the left scaled by 2^(-1/4)
        positions.ShortScale[2][4] = 2; // even: the right scaled by 2^(-1/4)
        layer3::StereoProcess(layer3::DecodeHeaderByte(0x85), Block(2, true), positions, left, right);
        EXPECT_FLOAT_EQ(left[low(4, 0)], 1.0f);
        EXPECT_FLOAT_EQ(right[low(4, 0)], 1.0f);
        EXPECT_FLOAT_EQ(left[low(4, 1)], 0.8408964f);
        EXPECT_FLOAT_EQ(right[low(4, 1)], 1.0f);
        EXPECT_FLOAT_EQ(left[low(4, 2)], 1.0f);
        EXPECT_FLOAT_EQ(right[low(4, 2)], 0.8408964f);
        EXPECT_FLOAT_EQ(left[low(5, 1)], 1.0f);
    }
}

layer3::ChannelSideInfo Block(int type, bool mixed)
{
    layer3::ChannelSideInfo side;
    side.WindowSwitching = type != 0;
    side.BlockType = static_cast<std::uint8_t>(type);
    side.MixedBlock = mixed;
    return side;
}

TEST(ReorderShort, InterleavesTheWindowsOfEachBand)
{
    Lines src, dst;
    std::iota(src.begin(), src.end(), 0.0f);
    layer3::ReorderShort(Block(2, false), 3, src, dst);
    // Band 0 (width 4): window 0 at 0..3, 1 at 4..7, 2 at 8..11.
    const std::array<float, 12> band0{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11};
    for (std::size_t i = 0; i < band0.size(); ++i)
        EXPECT_EQ(dst[i], band0[i]) << i;
    // Band 12 (lines 408..575, width 56): line k of window w lands at 408 + 3k + w.
    EXPECT_EQ(dst[408 + 3 * 5 + 2], src[408 + 2 * 56 + 5]);

    layer3::ReorderShort(Block(2, true), 3, src, dst);
    for (std::size_t i = 0; i < 36; ++i)
        ASSERT_EQ(dst[i], src[i]) << i;
    // Short band 3 (width 4) starts at line 36.
    EXPECT_EQ(dst[36 + 1], src[36 + 4]);
}

struct AliasCase {
    const char* name;
    int blockType;
    bool mixed;
    int boundaries; // boundaries between subbands touched, from the lowest on
};

TEST(AntiAlias, ButterfliesByBlockType)
{
    const AliasCase cases[] = {
        {"long", 0, false, 31},       {"start", 1, false, 31}, {"stop", 3, false, 31},
        {"pure short", 2, false, 0}, {"mixed short", 2, true, 1}, {"mixed stop", 3, true, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines;
        lines.fill(1.0f);
        layer3::AntiAlias(Block(c.blockType, c.mixed), lines);
        for (int sb = 1; sb < 32; ++sb) {
            const auto edge = static_cast<std::size_t>(18 * sb);
            const bool touched = sb <= c.boundaries;
            // a = b = 1: the lowest pair becomes cs - ca and cs + ca.
            EXPECT_EQ(lines[edge - 1] != 1.0f, touched) << "boundary " << sb;
            EXPECT_EQ(lines[edge] != 1.0f, touched) << "boundary " << sb;
        }
        if (c.boundaries > 0) {
            const double cs = 1.0 / std::sqrt(1.36), ca = -0.6 / std::sqrt(1.36);
            EXPECT_NEAR(lines[17], cs - ca, 1e-6);
            EXPECT_NEAR(lines[18], cs + ca, 1e-6);
        }
    }
}

} // namespace

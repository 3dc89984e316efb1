// Middle/side stereo, short-block reordering and alias reduction.
#include "codec/layer3/Stereo.h"

#include "codec/layer3/EaFrame.h"
#include "codec/layer3/Layer3Error.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>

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
    };
    for (const auto& c : cases) {
        Lines left, right;
        left.fill(1.0f);
        right.fill(1.0f);
        layer3::StereoProcess(layer3::DecodeHeaderByte(c.header), left, right);
        EXPECT_FLOAT_EQ(left[100], c.left) << std::hex << int{c.header};
        EXPECT_FLOAT_EQ(right[100], c.right) << std::hex << int{c.header};
    }
}

TEST(StereoProcess, IntensityStereoFailsWithItsCode)
{
    for (const std::uint8_t header : {std::uint8_t{0xC5}, std::uint8_t{0xC7}}) {
        Lines left{}, right{};
        try {
            layer3::StereoProcess(layer3::DecodeHeaderByte(header), left, right);
            ADD_FAILURE() << "no failure for " << int{header};
        } catch (const layer3::UnsupportedStream& e) {
            EXPECT_EQ(e.Code(), 0xC0DE0015u);
        }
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

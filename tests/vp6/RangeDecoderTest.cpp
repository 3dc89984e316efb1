// The range decoder against the VP8 format guide's boolean encoder: symbols of every probability
// come back as written, also across long runs of improbable ones (refills and carries); past the
// data's end it reads zeros and reports running dry only after more than ten checks.
#include "codec/vp6/RangeDecoder.h"
#include "support/Vp6Frames.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Symbol {
    int Bit;
    int Prob;
};

std::vector<Symbol> RandomSymbols(std::uint32_t seed, std::size_t n, bool skewed)
{
    std::mt19937 rng(seed);
    std::vector<Symbol> s(n);
    for (auto& x : s) {
        x.Prob = 1 + static_cast<int>(rng() % 255);
        // Skewed: mostly the improbable answer, which drives the range down and the carries up.
        const bool likely = (rng() % 256) < static_cast<std::uint32_t>(x.Prob);
        x.Bit = skewed ? (likely ? 1 : 0) : (likely ? 0 : 1);
    }
    return s;
}

TEST(Vp6RangeDecoder, ReadsBackWhatTheBooleanEncoderWrote)
{
    for (const bool skewed : {false, true}) {
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            const std::vector<Symbol> symbols = RandomSymbols(seed, 20000, skewed);
            eatest::BoolEncoder e;
            for (const Symbol& s : symbols)
                e.Write(s.Bit, s.Prob);
            const std::vector<std::uint8_t> bytes = e.Finish();
            vp6::RangeDecoder d;
            ASSERT_TRUE(d.Start(bytes));
            for (std::size_t i = 0; i < symbols.size(); ++i)
                ASSERT_EQ(d.Read(static_cast<std::uint32_t>(symbols[i].Prob)), symbols[i].Bit)
                    << "symbol " << i << ", seed " << seed << (skewed ? ", skewed" : "");
            EXPECT_FALSE(d.RanDry());
        }
    }
}

TEST(Vp6RangeDecoder, FlagsBitsAndProbabilities)
{
    eatest::BoolEncoder e;
    e.WriteFlag(1);
    e.WriteBits(0x5A, 7);
    e.WriteBits(0, 7);  // a probability of 0 is sent for 1
    e.WriteBits(64, 7); // 128
    const std::vector<std::uint8_t> bytes = e.Finish();
    vp6::RangeDecoder d;
    ASSERT_TRUE(d.Start(bytes));
    EXPECT_EQ(d.ReadFlag(), 1);
    EXPECT_EQ(d.ReadBits(7), 0x5A);
    EXPECT_EQ(d.ReadProbability(), 1);
    EXPECT_EQ(d.ReadProbability(), 128);
}

TEST(Vp6RangeDecoder, PastTheEndReadsZerosAndRunsDryAfterTenChecks)
{
    vp6::RangeDecoder empty;
    EXPECT_FALSE(empty.Start({}));

    const std::vector<std::uint8_t> bytes{0x00, 0x00};
    vp6::RangeDecoder d;
    ASSERT_TRUE(d.Start(bytes));
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(d.Read(128), 0);
    for (int check = 1; check <= 10; ++check)
        EXPECT_FALSE(d.RanDry()) << "check " << check;
    EXPECT_TRUE(d.RanDry());
}

TEST(Vp6RangeDecoder, TreesFollowTheirBranches)
{
    // A three-leaf tree: branch 0 (probability 0) splits leaf 7 from branch 1 (probability 1),
    // which splits leaves 8 and 9.
    constexpr std::array<vp6::TreeBranch, 2> tree{{{0, {vp6::Leaf(7), 1}}, {1, {vp6::Leaf(8), vp6::Leaf(9)}}}};
    const std::array<std::uint8_t, 2> probs{200, 30};
    eatest::BoolEncoder e;
    e.Write(0, probs[0]); // 7
    e.Write(1, probs[0]);
    e.Write(1, probs[1]); // 9
    e.Write(1, probs[0]);
    e.Write(0, probs[1]); // 8
    const std::vector<std::uint8_t> bytes = e.Finish();
    vp6::RangeDecoder d;
    ASSERT_TRUE(d.Start(bytes));
    EXPECT_EQ(vp6::ReadTree(d, tree, probs.data()), 7);
    EXPECT_EQ(vp6::ReadTree(d, tree, probs.data()), 9);
    EXPECT_EQ(vp6::ReadTree(d, tree, probs.data()), 8);
}

} // namespace

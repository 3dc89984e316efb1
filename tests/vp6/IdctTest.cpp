// The inverse DCT against a slow floating-point one, and the relations the decoder relies on:
// the 4x4 transform is the full one of a block with only those coefficients, and adding onto
// mid grey is writing.
#include "codec/vp6/Idct.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>

namespace {

using Pixels = std::array<std::uint8_t, 64>;

vp6::Coefficients RandomBlock(std::mt19937& rng, int limit, int rows, int cols)
{
    vp6::Coefficients b{};
    std::uniform_int_distribution<int> value(-limit, limit);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (rng() % 3 == 0 || (r == 0 && c == 0))
                b[static_cast<std::size_t>(r * 8 + c)] = static_cast<std::int16_t>(value(rng));
    return b;
}

// The textbook 2-D inverse DCT at the decoder's scale (a quarter of the orthonormal one) plus 128.
Pixels SlowIdct(const vp6::Coefficients& b)
{
    Pixels out{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) {
                    const double cu = u == 0 ? std::numbers::sqrt2 / 2 : 1.0;
                    const double cv = v == 0 ? std::numbers::sqrt2 / 2 : 1.0;
                    sum += cu * cv * b[static_cast<std::size_t>(v * 8 + u)] *
                           std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                           std::cos((2 * y + 1) * v * std::numbers::pi / 16);
                }
            out[static_cast<std::size_t>(y * 8 + x)] =
                static_cast<std::uint8_t>(std::clamp(std::lround(128 + sum / 16), 0L, 255L));
        }
    return out;
}

TEST(Vp6Idct, AgreesWithTheExactTransformWithinOne)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const vp6::Coefficients block = RandomBlock(rng, 600, 8, 8);
        Pixels got{};
        vp6::IdctPut(block, got.data(), 8);
        const Pixels want = SlowIdct(block);
        for (std::size_t p = 0; p < 64; ++p)
            ASSERT_LE(std::abs(got[p] - want[p]), 1) << "block " << i << ", pixel " << p;
    }
}

TEST(Vp6Idct, LowTransformIsTheFullOneOfTheUpperLeftCoefficients)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        const vp6::Coefficients block = RandomBlock(rng, 4000, 4, 4);
        Pixels full{};
        Pixels low{};
        vp6::IdctPut(block, full.data(), 8);
        vp6::IdctPutLow(block, low.data(), 8);
        ASSERT_EQ(low, full) << "block " << i;

        Pixels fullAdded{};
        Pixels lowAdded{};
        fullAdded.fill(static_cast<std::uint8_t>(rng() & 0xFF));
        lowAdded = fullAdded;
        vp6::IdctAdd(block, fullAdded.data(), 8);
        vp6::IdctAddLow(block, lowAdded.data(), 8);
        ASSERT_EQ(lowAdded, fullAdded) << "block " << i;
    }
}

TEST(Vp6Idct, AddingOntoMidGreyIsWriting)
{
    std::mt19937 rng(5);
    for (int i = 0; i < 2000; ++i) {
        const vp6::Coefficients block = RandomBlock(rng, 3000, 8, 8);
        Pixels put{};
        Pixels added{};
        added.fill(128);
        vp6::IdctPut(block, put.data(), 8);
        vp6::IdctAdd(block, added.data(), 8);
        ASSERT_EQ(added, put) << "block " << i;
    }
}

TEST(Vp6Idct, StridedRowsAndDcOnlyBlocks)
{
    // A DC-only block is flat; the transform walks the destination's stride.
    vp6::Coefficients dc{};
    dc[0] = 320;
    std::array<std::uint8_t, 16 * 8> wide{};
    wide.fill(7);
    vp6::IdctPut(dc, wide.data() + 4, 16);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(wide[static_cast<std::size_t>(y * 16 + x)], x >= 4 && x < 12 ? 138 : 7) << x << "," << y;
}

TEST(Vp6Idct, DcAddRoundsItsOwnWay)
{
    // (DC + 15) / 32 rounded down: not always what the transform of the DC alone gives (-1022
    // for the last case).
    struct Case {
        int Dc;
        int Added;
    };
    for (const Case c : {Case{0, 0}, Case{16, 0}, Case{17, 1}, Case{-16, -1}, Case{-17, -1}, Case{-18, -1},
                         Case{320, 10}, Case{-32687, -1021}}) {
        vp6::Coefficients b{};
        b[0] = static_cast<std::int16_t>(c.Dc);
        b[9] = 1000; // not looked at
        Pixels p{};
        p.fill(100);
        vp6::DcAdd(b, p.data(), 8);
        for (std::uint8_t v : p)
            ASSERT_EQ(v, std::clamp(100 + c.Added, 0, 255)) << "DC " << c.Dc;
    }
}

} // namespace

// The fast IMDCT and synthesis forms against the straightforward formulas of ISO/IEC 11172-3,
// computed here slowly in double precision.
#include "codec/layer3/Imdct.h"
#include "codec/layer3/Synthesis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

using std::numbers::pi;

double WindowRef(int type, int i)
{
    const double normal = std::sin(pi / 36 * (i + 0.5));
    switch (type) {
    case 1:
        return i < 18 ? normal : i < 24 ? 1.0 : i < 30 ? std::sin(pi / 12 * (i - 18 + 0.5)) : 0.0;
    case 3:
        return i < 6 ? 0.0 : i < 12 ? std::sin(pi / 12 * (i - 6 + 0.5)) : i < 18 ? 1.0 : normal;
    default:
        return normal;
    }
}

std::array<double, 36> LongImdctRef(const std::array<float, 18>& x, int type)
{
    std::array<double, 36> z{};
    for (int i = 0; i < 36; ++i) {
        double sum = 0;
        for (int k = 0; k < 18; ++k)
            sum += x[static_cast<std::size_t>(k)] * std::cos(pi / 72 * (2 * i + 19) * (2 * k + 1));
        z[static_cast<std::size_t>(i)] = sum * WindowRef(type, i);
    }
    return z;
}

std::array<double, 36> ShortImdctRef(const std::array<float, 18>& x)
{
    std::array<double, 36> z{};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 12; ++i) {
            double y = 0;
            for (int k = 0; k < 6; ++k)
                y += x[static_cast<std::size_t>(3 * k + w)] * std::cos(pi / 24 * (2 * i + 7) * (2 * k + 1));
            z[static_cast<std::size_t>(6 + 6 * w + i)] += y * std::sin(pi / 12 * (i + 0.5));
        }
    return z;
}

template <std::size_t N> std::array<float, N> RandomValues(std::mt19937& random, float scale)
{
    std::uniform_real_distribution<float> dist(-scale, scale);
    std::array<float, N> v{};
    for (auto& x : v)
        x = dist(random);
    return v;
}

template <std::size_t N> double LargestError(const std::array<float, N>& fast, const std::array<double, N>& ref)
{
    double worst = 0;
    for (std::size_t i = 0; i < N; ++i)
        worst = std::max(worst, std::abs(fast[i] - ref[i]));
    return worst;
}

// Single-precision accuracy: within a few float epsilons of the sum of the inputs' magnitudes,
// the bound on what rounding costs a float dot product of those inputs.
template <std::size_t N> double SinglePrecisionBound(const std::array<float, N>& in, double factor = 1.0)
{
    double sum = 0;
    for (float v : in)
        sum += std::abs(v);
    return 4.0 * std::numeric_limits<float>::epsilon() * sum * factor;
}

TEST(Imdct, LongTransformOfTheFirstLine)
{
    std::array<float, 18> x{};
    x[0] = 1.0f;
    std::array<float, 36> z{};
    layer3::LongImdct(x, 0, z);
    EXPECT_NEAR(z[0], std::cos(19 * pi / 72) * std::sin(pi / 72), 1e-7);
    EXPECT_NEAR(z[0], 0.0295, 1e-4);
    EXPECT_NEAR(z[17], -0.6749, 1e-4);
}

// The long form folds 1/(2 cos) twiddles into its windows, which costs it a few epsilons more
// than a plain float dot product (measured at most 9.2 against 1.2 epsilons of the inputs' sum).
TEST(Imdct, FastFormsEqualTheFormulas)
{
    std::mt19937 random(1);
    for (int round = 0; round < 200; ++round) {
        const auto x = RandomValues<18>(random, 1000.0f);
        std::array<float, 36> z{};
        for (int type : {0, 1, 3}) {
            layer3::LongImdct(x, type, z);
            ASSERT_LT(LargestError(z, LongImdctRef(x, type)), SinglePrecisionBound(x, 3)) << "block type " << type;
        }
        layer3::ShortImdct(x, z);
        ASSERT_LT(LargestError(z, ShortImdctRef(x)), SinglePrecisionBound(x));
        for (std::size_t i = 0; i < 6; ++i) {
            ASSERT_EQ(z[i], 0.0f);
            ASSERT_EQ(z[30 + i], 0.0f);
        }
    }
}

struct GranuleCase {
    const char* name;
    int blockType;
    bool mixed;
};

// The whole granule: per subband the transform the block type and mixed flag call for, overlap
// with the previous granule, and odd time slots of odd subbands negated.
TEST(Imdct, GranuleUsesTheTransformOfEachSubband)
{
    const GranuleCase cases[] = {
        {"long", 0, false},         {"start", 1, false},        {"short", 2, false}, {"stop", 3, false},
        {"mixed short", 2, true},   {"mixed start", 1, true},   {"mixed stop", 3, true},
    };
    std::mt19937 random(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer3::ChannelSideInfo side;
        side.WindowSwitching = c.blockType != 0 || c.mixed;
        side.BlockType = static_cast<std::uint8_t>(c.blockType);
        side.MixedBlock = c.mixed;
        const auto lines = RandomValues<576>(random, 100.0f);
        const auto previous = RandomValues<576>(random, 100.0f);
        auto overlap = previous;
        std::array<float, 576> out{};
        layer3::Imdct(side, lines, overlap, out);

        for (std::size_t sb = 0; sb < 32; ++sb) {
            std::array<float, 18> x{};
            std::copy_n(lines.begin() + static_cast<std::ptrdiff_t>(18 * sb), 18, x.begin());
            const bool longNormal = c.mixed && sb < 2;
            const auto z = longNormal ? LongImdctRef(x, 0) : c.blockType == 2 ? ShortImdctRef(x) : LongImdctRef(x, c.blockType);
            for (std::size_t t = 0; t < 18; ++t) {
                double expected = z[t] + previous[18 * sb + t];
                if (sb % 2 && t % 2)
                    expected = -expected;
                const double bound = SinglePrecisionBound(x, 3) + std::abs(previous[18 * sb + t]) * 1e-7;
                ASSERT_NEAR(out[32 * t + sb], expected, bound) << "subband " << sb << " time " << t;
                ASSERT_NEAR(overlap[18 * sb + t], z[18 + t], bound) << "subband " << sb << " time " << t;
            }
        }
    }
}

// The synthesis filter of ISO/IEC 11172-3 step by step: shift V by 64, V = N S, U from V,
// W = U D, output j = sum of W[j + 32 i].
class SynthesisRef {
public:
    std::array<double, 32> Step(const std::array<float, 32>& s)
    {
        std::copy_backward(v_.begin(), v_.end() - 64, v_.end());
        for (int i = 0; i < 64; ++i) {
            double sum = 0;
            for (int k = 0; k < 32; ++k)
                sum += std::cos((16 + i) * (2 * k + 1) * pi / 64) * s[static_cast<std::size_t>(k)];
            v_[static_cast<std::size_t>(i)] = sum;
        }
        std::array<double, 512> u{};
        for (std::size_t j = 0; j < 8; ++j)
            for (std::size_t i = 0; i < 32; ++i) {
                u[64 * j + i] = v_[128 * j + i];
                u[64 * j + 32 + i] = v_[128 * j + 96 + i];
            }
        std::array<double, 32> out{};
        magnitude_ = 0;
        for (std::size_t j = 0; j < 32; ++j)
            for (std::size_t i = 0; i < 16; ++i) {
                out[j] += u[j + 32 * i] * layer3::kSynthesisWindow[j + 32 * i];
                magnitude_ += std::abs(u[j + 32 * i] * layer3::kSynthesisWindow[j + 32 * i]);
            }
        return out;
    }

    // The magnitudes of the last step's windowing terms, summed over all 32 outputs.
    double Magnitude() const { return magnitude_; }

private:
    double magnitude_ = 0;
    std::vector<double> v_ = std::vector<double>(1024, 0.0);
};

TEST(Synthesis, Dct32EqualsTheFormula)
{
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        const auto s = RandomValues<32>(random, 1.0f);
        std::array<float, 32> a{};
        layer3::Dct32(s, a);
        std::array<double, 32> ref{};
        for (std::size_t n = 0; n < 32; ++n)
            for (std::size_t k = 0; k < 32; ++k)
                ref[n] += s[k] * std::cos(pi * static_cast<double>(n * (2 * k + 1)) / 64);
        ASSERT_LT(LargestError(a, ref), SinglePrecisionBound(s));
    }
}

TEST(Synthesis, FastFilterEqualsTheFormulas)
{
    std::mt19937 random(4);
    layer3::SynthState state;
    SynthesisRef ref;
    for (int step = 0; step < 100; ++step) {
        const auto s = RandomValues<32>(random, 1.0f);
        std::array<float, 32> out{};
        layer3::Synthesize(state, s, out);
        const auto expected = ref.Step(s);
        // A plain float form of the same formulas comes within 10.5 epsilons of this measure.
        ASSERT_LT(LargestError(out, expected), 16 * std::numeric_limits<float>::epsilon() * ref.Magnitude() / 32)
            << "step " << step;
    }
}

// The granule form batches the matrixing of four time slots: every output, and the filter memory
// the next granule starts from, must be the step-by-step form's to the bit.
TEST(Synthesis, GranuleFormEqualsStepByStep)
{
    std::mt19937 random(5);
    layer3::SynthState steps;
    layer3::SynthState granules;
    for (int granule = 0; granule < 3; ++granule) {
        const auto slots = RandomValues<576>(random, 1.0f);
        std::array<float, 576> expected{};
        for (std::size_t t = 0; t < 18; ++t)
            layer3::Synthesize(steps, std::span<const float, 576>(slots).subspan(32 * t).first<32>(),
                               std::span<float, 576>(expected).subspan(32 * t).first<32>());
        std::array<float, 576> out{};
        layer3::SynthesizeGranule(granules, slots, out);
        for (std::size_t i = 0; i < 576; ++i)
            ASSERT_EQ(out[i], expected[i]) << "granule " << granule << " slot " << i / 32 << " output " << i % 32;
    }
}

TEST(Synthesis, ConstantInSubbandZeroReachesFullScale)
{
    layer3::SynthState state;
    std::array<float, 32> in{};
    std::array<float, 32> out{};
    layer3::Synthesize(state, in, out);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
    in[0] = 1.0f;
    for (int step = 1; step <= 20; ++step) {
        layer3::Synthesize(state, in, out);
        if (step < 16)
            continue;
        for (float v : out) {
            EXPECT_GE(v, 32768.0f) << "step " << step;
            EXPECT_LE(v, 32771.0f) << "step " << step;
        }
    }
}

} // namespace

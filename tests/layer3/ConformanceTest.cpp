// The public MPEG-1 Layer III conformance streams, repacked as EA codec-23 streams: each
// "decode" stream must match its expected PCM within 1 in 16-bit units over its whole length,
// each "failure" stream must stop with its failure code.
#include "EaStream.h"

#include "spoolcat/RunError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct ConformanceCase {
    const char* name;
    std::uint32_t failureCode; // 0: decodes
};

void PrintTo(const ConformanceCase& c, std::ostream* os) { *os << c.name; }

class Conformance : public testing::TestWithParam<ConformanceCase> {};

TEST_P(Conformance, MatchesExpectedOutput)
{
    const auto dir = l3test::SharedDir();
    if (dir.empty())
        GTEST_SKIP() << "shared data not found: " << EAT_SHARED_DIR;
    const ConformanceCase c = GetParam();
    const auto asf = l3test::ReadFileBytes(dir / "conformance" / (std::string(c.name) + ".asf"));

    if (c.failureCode) {
        try {
            l3test::DecodeStream(asf);
            FAIL() << "no failure";
        } catch (const spoolcat::RunError& e) {
            EXPECT_EQ(e.Code(), c.failureCode);
        }
        return;
    }

    const auto decoded = l3test::DecodeStream(asf);
    const auto expectedBytes = l3test::ReadFileBytes(dir / "conformance" / (std::string(c.name) + ".expected.pcm"));
    ASSERT_EQ(decoded.pcm.size() * 2, expectedBytes.size());
    int worst = 0;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < decoded.pcm.size(); ++i) {
        const int expected = static_cast<std::int16_t>(expectedBytes[2 * i] | expectedBytes[2 * i + 1] << 8);
        const int diff = std::abs(decoded.pcm[i] - expected);
        if (diff > worst) {
            worst = diff;
            worstAt = i;
        }
    }
    std::cout << c.name << ": largest deviation " << worst << " at sample " << worstAt / static_cast<std::size_t>(decoded.channels)
              << '\n';
    EXPECT_LE(worst, 1) << "at sample " << worstAt;
}

INSTANTIATE_TEST_SUITE_P(Streams, Conformance,
                         testing::Values(ConformanceCase{"l3-compl", 0}, ConformanceCase{"l3-he_32khz", 0},
                                         ConformanceCase{"l3-he_44khz", 0}, ConformanceCase{"l3-he_48khz", 0},
                                         ConformanceCase{"l3-hecommon", 0}, ConformanceCase{"l3-si", 0},
                                         ConformanceCase{"l3-si_block", 0}, ConformanceCase{"l3-si_huff", 0},
                                         ConformanceCase{"l3-sin1k0db", 0},
                                         ConformanceCase{"l3-he_mode", 0xC0DE0015},
                                         ConformanceCase{"M2L3_bitrate_24_all", 0xC0DE015F}),
                         [](const auto& param) {
                             std::string name = param.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace

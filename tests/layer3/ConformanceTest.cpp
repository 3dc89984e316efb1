// The public MPEG-1 Layer III conformance streams, repacked as EA codec-23 streams, through the
// spoolcat program: each "decode" stream's WAV must match its expected PCM within 1 in 16-bit
// units over its whole length; each "failure" stream ends the run with the failure line, its
// decoder having raised the failure code of the missing feature.
#include "OutsideReference.h"

#include "codec/layer3/EaStreamDecoder.h"
#include "codec/layer3/Layer3Decoder.h"
#include "support/ScratchDir.h"
#include "support/Files.h"
#include "support/EaMovie.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

namespace {

struct ConformanceCase {
    const char* name;
    std::uint32_t failureCode; // 0: decodes
};

void PrintTo(const ConformanceCase& c, std::ostream* os) { *os << c.name; }

class Conformance : public testing::TestWithParam<ConformanceCase> {};

TEST_P(Conformance, ThroughSpoolcat)
{
    const auto shared = eatest::SharedDir();
    if (shared.empty())
        GTEST_SKIP() << "shared reference data not found (EAT_SHARED_DIR)";
    const ConformanceCase c = GetParam();
    const auto dir = shared / "conformance";
    eatest::ScratchDir scratch;
    const auto run = eatest::RunSpoolcat(dir / (std::string(c.name) + ".asf"));

    if (c.failureCode) {
        EXPECT_TRUE(run.Out.ends_with("UhOh. Something went wrong. I give up.\n")) << run.Out;
        return;
    }
    EXPECT_TRUE(run.Out.ends_with(" Done!\n")) << run.Out;
    const auto ours = eatest::WavSamples(std::string(c.name) + ".wav");
    const auto expected = eatest::Samples(eatest::ReadFile(dir / (std::string(c.name) + ".expected.pcm")));
    const auto d = eatest::CompareSamples(ours, expected);
    std::cout << c.name << ": largest deviation " << d.largest << " over " << d.compared << " samples\n";
    EXPECT_LE(d.largest, 1) << "at sample " << d.at;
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

// The failure line says nothing of the cause: the code the decoder raised does.
TEST(Conformance, FailureStreamsRaiseTheCodeOfTheMissingFeature)
{
    const auto shared = eatest::SharedDir();
    if (shared.empty())
        GTEST_SKIP() << "shared reference data not found (EAT_SHARED_DIR)";
    const std::pair<const char*, std::uint32_t> cases[] = {{"l3-he_mode", 0xC0DE0015u},
                                                           {"M2L3_bitrate_24_all", 0xC0DE015Fu}};
    for (const auto& [name, code] : cases) {
        const auto file = eatest::ReadFile(shared / "conformance" / (std::string(name) + ".asf"));
        auto decoder = std::make_unique<layer3::Layer3Decoder>();
        decoder->Init().Reset();
        std::vector<float> left(layer3::kEaOutSamples), right(layer3::kEaOutSamples);
        std::vector<std::int16_t> pcm;
        try {
            for (const auto& chunk : eatest::ReadEaChunks(file, eatest::EaLayout::Padded))
                if (chunk.Id == ea::kSCDl)
                    layer3::DecodeEaPayload(*decoder, chunk.Payload, 1, left, right, pcm);
            ADD_FAILURE() << name << ": no failure";
        } catch (const layer3::UnsupportedStream& e) {
            EXPECT_EQ(e.Code(), code) << name;
        }
    }
}

} // namespace

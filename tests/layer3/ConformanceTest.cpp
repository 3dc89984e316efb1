// The public Layer III conformance streams, repacked as EA codec-23 streams, through the spoolcat
// program: each stream's WAV must match its expected PCM, or for the streams without one mpg123's
// decode of the stream turned back into standard MPEG frames, within 1 in 16-bit units over its
// whole length.
#include "OutsideReference.h"

#include "codec/layer3/Layer3Decoder.h"
#include "support/Files.h"
#include "support/Mp3Repack.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

struct ConformanceCase {
    const char* name;
    int channels;
    bool expectedPcm; // false: judged by mpg123 through the re-packing into an MPEG stream
};

void PrintTo(const ConformanceCase& c, std::ostream* os) { *os << c.name; }

class Conformance : public testing::TestWithParam<ConformanceCase> {};

TEST_P(Conformance, ThroughSpoolcat)
{
    const auto shared = eatest::SharedDir();
    if (shared.empty())
        GTEST_SKIP() << "shared reference data not found (EAT_SHARED_DIR)";
    const ConformanceCase c = GetParam();
    if (!c.expectedPcm && !eatest::HaveProgram("mpg123"))
        GTEST_SKIP() << "mpg123 not found";
    const auto dir = shared / "conformance";
    const auto asf = dir / (std::string(c.name) + ".asf");
    eatest::ScratchDir scratch;
    const auto run = eatest::RunSpoolcat(asf);
    EXPECT_TRUE(run.Out.ends_with(" Done!\n")) << run.Out;
    const auto ours = eatest::WavSamples(std::string(c.name) + ".wav");

    eatest::Deviation d;
    if (c.expectedPcm) {
        d = eatest::CompareSamples(ours, eatest::Samples(eatest::ReadFile(dir / (std::string(c.name) + ".expected.pcm"))));
    } else {
        eatest::WriteFile("repacked.mp3", eatest::RepackEaToMpeg(eatest::EaStreamFrames(eatest::ReadFile(asf))));
        d = eatest::CompareWithReference(ours, eatest::Mpg123Decode("repacked.mp3", c.channels), c.channels,
                                         layer3::kStartDelay);
    }
    std::cout << c.name << ": largest deviation " << d.largest << " over " << d.compared << " samples\n";
    EXPECT_LE(d.largest, 1) << "at sample " << d.at;
}

// l3-he_mode: intensity stereo in long, short and mixed blocks, with and without middle/side, and
// changes between single channel, dual channel, stereo and joint stereo in a one-channel stream.
// M2L3_bitrate_24_all: MPEG-2 granules at 24 kHz, long, short, start and stop blocks.
INSTANTIATE_TEST_SUITE_P(Streams, Conformance,
                         testing::Values(ConformanceCase{"l3-compl", 1, true}, ConformanceCase{"l3-he_32khz", 1, true},
                                         ConformanceCase{"l3-he_44khz", 1, true}, ConformanceCase{"l3-he_48khz", 1, true},
                                         ConformanceCase{"l3-hecommon", 2, true}, ConformanceCase{"l3-si", 1, true},
                                         ConformanceCase{"l3-si_block", 1, true}, ConformanceCase{"l3-si_huff", 1, true},
                                         ConformanceCase{"l3-sin1k0db", 2, true},
                                         ConformanceCase{"l3-he_mode", 1, false},
                                         ConformanceCase{"M2L3_bitrate_24_all", 1, false}),
                         [](const auto& param) {
                             std::string name = param.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace

// Against the outside reference, through the spoolcat program: sox-made signals encoded by lame
// (MPEG-1 without the bit reservoir; MPEG-2 and MPEG 2.5 at the six lower rates), repacked into
// EA codec-23 streams (and a movie), decoded by spoolcat and compared with mpg123's decode of the
// same MP3 after its first 1105 samples: at most 1 apart in 16-bit units on every sample.
#include "support/FrameBuilder.h"
#include "support/Mp3Repack.h"
#include "OutsideReference.h"

#include "codec/layer3/Layer3Decoder.h"
#include "support/ScratchDir.h"
#include "support/Command.h"
#include "support/Files.h"
#include "support/EaStream.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

bool HaveOutsidePrograms()
{
    return eatest::HaveProgram("sox") && eatest::HaveProgram("lame") && eatest::HaveProgram("mpg123");
}

// sox makes the signal, lame (no bit reservoir, no tag frame) encodes it into `mp3`.
void EncodeSignal(const std::string& soxFormat, const std::string& soxEffects, const std::string& lameOptions,
                  const std::string& mp3)
{
    ASSERT_EQ(eatest::Run("sox -V1 -n " + soxFormat + " -b 16 signal.wav " + soxEffects).ExitCode, 0);
    ASSERT_EQ(eatest::Run("lame --quiet --nores -t " + lameOptions + " signal.wav " + mp3).ExitCode, 0);
}

struct Signal {
    const char* name;
    const char* soxFormat;
    const char* soxEffects;
    const char* lame;
    bool shortBlocks; // the signal must make lame use short blocks
    bool middleSide;  // ... and middle/side stereo
    bool gstr;        // GSTR header (big-endian SCCl count; N stays little-endian)
};

void PrintTo(const Signal& s, std::ostream* os) { *os << s.name; }

// clang-format off
const Signal kSignals[] = {
    {"sweep_stereo_44k", "-r 44100 -c 2", "synth 1.5 sine 40-16000 sine 16000-40 gain -3", "-m s -b 192", false, false, false},
    {"sweep_mono_32k", "-r 32000 -c 1", "synth 1.5 sine 20-14000 gain -1", "-m m -b 64", false, false, false},
    {"noise_stereo_48k", "-r 48000 -c 2", "synth 1 whitenoise gain -8", "-m s -b 320", false, false, false},
    {"clicks_mono_44k", "-r 44100 -c 1", "synth 1.5 square 3 gain -6", "-m m -b 128", true, false, false},
    {"clicks_ms_48k", "-r 48000 -c 2", "synth 1.5 square 5 sine 440 gain -6", "-m f -b 160", true, true, true},
    {"silence_stereo_44k", "-r 44100 -c 2", "trim 0 1", "-m s -b 128", false, false, false},
    {"noise_joint_32k", "-r 32000 -c 2", "synth 1 pinknoise gain -4", "-m j -V 2", false, false, false},
    {"sweep_ms_44k", "-r 44100 -c 2", "synth 1.5 sine 100-5000 sine 5000-100 gain -2", "-m f -b 160", false, true, true},
    {"noise_mono_48k_low", "-r 48000 -c 1", "synth 1 brownnoise gain -3", "-m m -b 32 --resample 48", false, false, false},
    {"tone_full_scale_32k", "-r 32000 -c 2", "synth 1 sine 1000 square 50 gain 0", "-m s -b 256", false, false, false},
};
// clang-format on

class OutsideReference : public testing::TestWithParam<Signal> {};

TEST_P(OutsideReference, SpoolcatDecodesWithinOneOfMpg123)
{
    if (!HaveOutsidePrograms())
        GTEST_FAIL() << "sox, lame and mpg123 are needed (scripts/install-deps installs them)";
    const Signal& s = GetParam();
    eatest::ScratchDir dir;
    EncodeSignal(s.soxFormat, s.soxEffects, s.lame, "signal.mp3");

    const auto granules = eatest::RepackMp3(eatest::ReadFile("signal.mp3"));
    if (s.shortBlocks) {
        EXPECT_GT(granules.shortBlocks, 0);
    }
    if (s.middleSide) {
        EXPECT_GT(granules.middleSide, 0);
    }
    eatest::StreamLayout layout;
    layout.gstr = s.gstr;
    eatest::WriteFile("signal.asf", eatest::BuildEaStream(granules.channels, granules.sampleRate, granules.frames, layout));
    const auto run = eatest::RunSpoolcat("signal.asf");
    EXPECT_TRUE(run.Out.ends_with("Processing... Done!\n")) << run.Out;

    const auto d = eatest::CompareWithReference(eatest::WavSamples("signal.wav"), eatest::Mpg123Decode("signal.mp3"),
                                                granules.channels, layer3::kStartDelay);
    std::cout << s.name << ": largest deviation " << d.largest << " over " << d.compared << " samples\n";
    EXPECT_LE(d.largest, 1) << "at sample " << d.at;
}

INSTANTIATE_TEST_SUITE_P(Signals, OutsideReference, testing::ValuesIn(kSignals),
                         [](const auto& param) { return std::string(param.param.name); });

// A movie laid out as the movie builder writes it (MVhd, SCHl, MV0K, SCCl, then a frame and an
// audio chunk by turns, frames after SCEl): every frame byte for byte, and the audio as mpg123
// decodes it.
TEST(OutsideReference, Codec23MovieGivesEveryFrameAndTheAudio)
{
    if (!HaveOutsidePrograms())
        GTEST_FAIL() << "sox, lame and mpg123 are needed (scripts/install-deps installs them)";
    eatest::ScratchDir dir;
    EncodeSignal("-r 44100 -c 2", "synth 1.5 sine 200-3000 square 7 gain -6", "-m j -b 160", "signal.mp3");
    const auto granules = eatest::RepackMp3(eatest::ReadFile("signal.mp3"));
    const auto chunks = eatest::SplitIntoChunks(granules.frames);

    std::vector<eatest::Bytes> frames;
    for (std::size_t i = 0; i < chunks.payloads.size() + 3; ++i)
        frames.push_back(eatest::Bytes(100 + 7 * i, static_cast<std::uint8_t>(i + 1)));
    std::vector<std::uint8_t> movie;
    eatest::AppendChunk(movie, "MVhd", eatest::MovieHeader(64, 48, static_cast<std::uint32_t>(frames.size()), 200, 25, 1));
    eatest::AppendChunk(movie, "SCHl", eatest::BuildAudioHeader(false, 2, 44100, chunks.totalSamples));
    eatest::AppendChunk(movie, "MV0K", frames[0]);
    std::vector<std::uint8_t> count(4, 0);
    count[0] = static_cast<std::uint8_t>(chunks.payloads.size());
    eatest::AppendChunk(movie, "SCCl", count);
    for (std::size_t i = 0; i < chunks.payloads.size(); ++i) {
        eatest::AppendChunk(movie, "MV0F", frames[i + 1]);
        eatest::AppendChunk(movie, "SCDl", chunks.payloads[i]);
    }
    eatest::AppendChunk(movie, "SCEl", {});
    for (std::size_t i = chunks.payloads.size() + 1; i < frames.size(); ++i)
        eatest::AppendChunk(movie, "MV0F", frames[i]);
    eatest::WriteFile("clip.vp6", movie);

    const auto run = eatest::RunSpoolcat("clip.vp6");
    EXPECT_TRUE(run.Out.ends_with("Processing... Done!\n")) << run.Out;
    const auto avi = eatest::ReadAvi("clip.avi");
    EXPECT_EQ(avi.frames, frames);
    const auto d =
        eatest::CompareWithReference(avi.audio, eatest::Mpg123Decode("signal.mp3"), 2, layer3::kStartDelay);
    std::cout << "codec-23 movie: largest deviation " << d.largest << " over " << d.compared << " samples\n";
    EXPECT_LE(d.largest, 1) << "at sample " << d.at;
}

struct LowRateCase {
    int rate;
    const char* mode; // lame's -m: m mono, s stereo, j joint stereo
};

void PrintTo(const LowRateCase& c, std::ostream* os) { *os << c.rate << " Hz -m " << c.mode; }

std::vector<LowRateCase> LowRateCases()
{
    std::vector<LowRateCase> cases;
    for (const int rate : {8000, 11025, 12000, 16000, 22050, 24000})
        for (const char* mode : {"m", "s", "j"})
            cases.push_back({rate, mode});
    return cases;
}

class LowRates : public testing::TestWithParam<LowRateCase> {};

// lame writes MPEG-2 (16, 22.05, 24 kHz) and MPEG 2.5 (8, 11.025, 12 kHz) granules; a sweep with
// clicks makes it use short blocks, and joint stereo middle/side.
TEST_P(LowRates, SpoolcatDecodesWithinOneOfMpg123)
{
    if (!HaveOutsidePrograms())
        GTEST_SKIP() << "sox, lame and mpg123 are needed (scripts/install-deps installs them)";
    const LowRateCase c = GetParam();
    const bool mono = std::string(c.mode) == "m";
    eatest::ScratchDir dir;
    const std::string format = "-r " + std::to_string(c.rate) + (mono ? " -c 1" : " -c 2");
    ASSERT_EQ(eatest::Run("sox -V1 -n " + format + " -b 16 signal.wav synth 1.5 sine 100-3000 square 4 gain -6 "
                          "remix 1v0.8,2v0.3 1v0.2,2v0.6")
                  .ExitCode,
              0);
    ASSERT_EQ(eatest::Run(std::string("lame --quiet -t -m ") + c.mode + " signal.wav signal.mp3").ExitCode, 0);

    const auto granules = eatest::RepackMp3(eatest::ReadFile("signal.mp3"));
    ASSERT_EQ(granules.sampleRate, c.rate);
    EXPECT_GT(granules.shortBlocks, 0);
    if (std::string(c.mode) == "j") {
        EXPECT_GT(granules.middleSide, 0);
    }
    eatest::WriteFile("signal.asf", eatest::BuildEaStream(granules.channels, granules.sampleRate, granules.frames));
    const auto run = eatest::RunSpoolcat("signal.asf");
    EXPECT_TRUE(run.Out.ends_with("Processing... Done!\n")) << run.Out;
    const auto d = eatest::CompareWithReference(eatest::WavSamples("signal.wav"), eatest::Mpg123Decode("signal.mp3"),
                                                granules.channels, layer3::kStartDelay);
    std::cout << c.rate << " Hz -m " << c.mode << ": largest deviation " << d.largest << " over " << d.compared
              << " samples\n";
    EXPECT_LE(d.largest, 1) << "at sample " << d.at;
}

INSTANTIATE_TEST_SUITE_P(Lame, LowRates, testing::ValuesIn(LowRateCases()), [](const auto& param) {
    const std::string mode = param.param.mode;
    return "Hz" + std::to_string(param.param.rate) + (mode == "m" ? "_mono" : mode == "s" ? "_stereo" : "_joint");
});

struct BuiltStream {
    const char* name;
    int channels;                      // the stream header's
    std::vector<std::uint8_t> headers; // header byte per granule (MPEG-1: one per granule pair)
    const char* blocks;                // per granule: L long, S short, M mixed
};

void PrintTo(const BuiltStream& s, std::ostream* os) { *os << s.name; }

// clang-format off
const BuiltStream kBuiltStreams[] = {
    {"mpeg1_intensity_long_short_mixed", 2, {0xC5, 0xC5, 0xC7, 0xC7, 0xC5, 0xC5, 0xC7, 0xC7}, "LLMMSSLL"},
    {"mpeg2_22k_intensity", 2, {0x85, 0x87, 0x85, 0x87, 0x87, 0x85, 0x85, 0x87}, "LLSSLSLL"},
    {"mpeg2_24k_intensity", 2, {0x95, 0x97, 0x95, 0x97, 0x97, 0x95, 0x95, 0x97}, "LSSLLSSL"},
    {"mpeg2_16k_intensity", 2, {0xA5, 0xA7, 0xA5, 0xA7, 0xA7, 0xA5, 0xA5, 0xA7}, "SLLSSLLS"},
    {"mpeg25_11k_intensity", 2, {0x05, 0x07, 0x05, 0x07, 0x07, 0x05, 0x05, 0x07}, "LLSSLSLL"},
    {"mpeg25_12k_intensity", 2, {0x15, 0x17, 0x15, 0x17, 0x17, 0x15, 0x15, 0x17}, "LSSLLSSL"},
    {"mpeg25_8k_intensity", 2, {0x25, 0x27, 0x25, 0x27, 0x27, 0x25, 0x25, 0x27}, "SLLSSLLS"},
    {"mpeg25_12k_mode_changes", 1, {0x1C, 0x1C, 0x1C, 0x18, 0x10, 0x16, 0x15, 0x1C, 0x1C, 0x10}, "LLSLSLSLLS"},
    {"mpeg2_22k_mixed_blocks", 2, {0x80, 0x80, 0x84, 0x86, 0x80, 0x86, 0x80, 0x80}, "LMMMMLML"},
    {"mpeg25_8k_mixed_blocks", 2, {0x20, 0x20, 0x24, 0x26, 0x20, 0x26, 0x20, 0x20}, "LMMMMLML"},
    {"mpeg2_22k_mono_frames_in_stereo", 2, {0x80, 0x80, 0x80, 0x8C, 0x8C, 0x88, 0x85, 0x80, 0x8C, 0x80}, "LSLLSSLLSL"},
};
// clang-format on

class BuiltFrames : public testing::TestWithParam<BuiltStream> {};

// Frames built in code for what lame does not write: intensity stereo at every rate (MPEG-2/2.5
// in long and short blocks, MPEG-1 also in mixed blocks), with and without middle/side, mixed
// blocks at the lower rates, and channel-mode changes. Turned back into MPEG frames for mpg123,
// whose decode ours must match. (mpg123 reads the scale factors of intensity-coded short bands
// of a lower-rate mixed block two places off, and does not take the largest value of a scale
// factor's width as the illegal position at those rates: these streams hold neither case, which
// the stereo tests check.)
TEST_P(BuiltFrames, SpoolcatDecodesWithinOneOfMpg123)
{
    if (!eatest::HaveProgram("mpg123"))
        GTEST_SKIP() << "mpg123 not found";
    const BuiltStream& s = GetParam();
    eatest::Frames frames;
    for (std::size_t g = 0; g < s.headers.size(); ++g) {
        const std::uint8_t h = s.headers[g];
        const auto kind = s.blocks[g] == 'L' ? eatest::BlockKind::Long
                          : s.blocks[g] == 'S' ? eatest::BlockKind::Short
                                               : eatest::BlockKind::Mixed;
        // The right channel has fewer values: the bands above its last one are intensity-coded.
        std::vector<eatest::ChannelPart> channels{eatest::PatternChannelFor(h, 0, kind, 90)};
        if (((h >> 2) & 3u) != 3)
            channels.push_back(eatest::PatternChannelFor(h, 1, kind, 10 + 7 * static_cast<int>(g % 4),
                                                         static_cast<unsigned>(g / 2)));
        frames.push_back(eatest::BuildFrame(h, (h >> 6) != 3 ? 0 : static_cast<int>(g % 2), channels));
    }
    eatest::ScratchDir dir;
    eatest::WriteFile("built.mp3", eatest::RepackEaToMpeg(frames));
    eatest::StreamLayout layout;
    layout.granulesPerChunk = {4, 3};
    eatest::WriteFile("built.asf", eatest::BuildEaStream(s.channels, 22050, frames, layout));
    const auto run = eatest::RunSpoolcat("built.asf");
    EXPECT_TRUE(run.Out.ends_with("Processing... Done!\n")) << run.Out;
    const auto d = eatest::CompareWithReference(eatest::WavSamples("built.wav"), eatest::Mpg123Decode("built.mp3", s.channels),
                                                s.channels, layer3::kStartDelay);
    std::cout << s.name << ": largest deviation " << d.largest << " over " << d.compared << " samples\n";
    EXPECT_LE(d.largest, 1) << "at sample " << d.at;
}

INSTANTIATE_TEST_SUITE_P(Intensity, BuiltFrames, testing::ValuesIn(kBuiltStreams),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace

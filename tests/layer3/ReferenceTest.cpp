// Against the outside reference: sox-made signals encoded by lame without the bit reservoir,
// repacked into EA codec-23 streams, decoded by us and compared with mpg123's decode of the
// same MP3 after its first 1105 samples: at most 1 apart in 16-bit units on every sample.
#include "EaStream.h"
#include "Mp3Repack.h"
#include "OutsideReference.h"

#include "layer3/Layer3Decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

namespace {

struct Signal {
    const char* name;
    const char* sox;  // output format for "sox -n"
    const char* sox_effects;
    const char* lame; // encoder options
    bool shortBlocks; // the signal must make lame use short blocks
    bool middleSide;  // ... and middle/side stereo
    bool gstr;
};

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

void PrintTo(const Signal& s, std::ostream* os) { *os << s.name; }

class OutsideReference : public testing::TestWithParam<Signal> {};

TEST_P(OutsideReference, DecodesWithinOneOfMpg123)
{
    if (!l3test::ProgramsAvailable({"sox", "lame", "mpg123"}))
        GTEST_SKIP() << "sox, lame or mpg123 missing";
    const Signal& s = GetParam();
    const l3test::ScratchDir dir(s.name);
    const auto wav = (dir / "in.wav").string();
    const auto mp3 = (dir / "in.mp3").string();
    l3test::Run(std::string("sox -V1 -n ") + s.sox + " -b 16 '" + wav + "' " + s.sox_effects);
    l3test::Run(std::string("lame --quiet --nores -t ") + s.lame + " '" + wav + "' '" + mp3 + "'");

    const auto granules = l3test::RepackMp3(l3test::ReadFileBytes(mp3));
    if (s.shortBlocks) {
        EXPECT_GT(granules.shortBlocks, 0);
    }
    if (s.middleSide) {
        EXPECT_GT(granules.middleSide, 0);
    }
    l3test::StreamLayout layout;
    layout.gstr = s.gstr;
    const auto stream = l3test::BuildEaStream(granules.channels, granules.sampleRate, granules.frames, layout);

    const auto decoded = l3test::DecodeStream(stream);
    const auto d = l3test::CompareWithReference(decoded.pcm, l3test::Mpg123Decode(mp3), granules.channels,
                                                layer3::kStartDelay);
    std::cout << s.name << ": largest deviation " << d.largest << " over " << d.compared << " samples\n";
    EXPECT_LE(d.largest, 1) << "at sample " << d.at;
}

INSTANTIATE_TEST_SUITE_P(Signals, OutsideReference, testing::ValuesIn(kSignals),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace

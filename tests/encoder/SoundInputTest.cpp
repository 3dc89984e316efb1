// Sound files in: what libsndfile reads comes out as 16-bit samples rounded to the nearest value
// (16-bit files unchanged), dithered only where asked and where the file is finer than 16 bits,
// resampled to exactly the length the rate change gives; unusable files fail naming the file.
#include "sound/SoundError.h"
#include "sound/SoundFileSource.h"

#include "support/AllocationCount.h"
#include "support/Command.h"
#include "support/Files.h"
#include "support/ScratchDir.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>

namespace {

using ea::sound::SoundFileError;
using ea::sound::SoundFileSource;
using ea::sound::SoundOptions;
using eatest::Bytes;
using eatest::Aiff;
using eatest::PutBE;
using eatest::Wav;
using eatest::WithSizes;
using Pcm = std::vector<std::int16_t>;

Bytes Ints(std::initializer_list<std::int32_t> values, int bytes)
{
    Bytes b;
    for (std::int32_t v : values)
        eatest::PutLE(b, static_cast<std::uint32_t>(v), bytes);
    return b;
}

Bytes Floats(std::initializer_list<float> values)
{
    Bytes b;
    for (float v : values) {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        eatest::PutLE(b, u, 4);
    }
    return b;
}

Pcm ReadAll(SoundFileSource& s)
{
    Pcm all(static_cast<std::size_t>(s.Frames()) * static_cast<std::size_t>(s.Channels()));
    std::size_t at = 0;
    // Small reads, so that pieces meet inside the source's blocks.
    for (std::size_t got = 1; got > 0; at += got * static_cast<std::size_t>(s.Channels()))
        got = s.Read(std::span(all).subspan(at, std::min<std::size_t>(all.size() - at, 999)));
    EXPECT_EQ(at, all.size());
    return all;
}

struct Case {
    const char* Name;
    Bytes File;
    Pcm Expected;
    bool Exact; // 16 bits or fewer: nothing to round, so dither leaves it alone
};

TEST(SoundInput, SamplesOfEveryKindRoundToTheNearest16BitValue)
{
    eatest::ScratchDir dir;
    const Case cases[] = {
        {"16-bit", Wav(1, 2, 22050, 16, Ints({0, -1, 32767, -32768, 1234, -4321}, 2)), {0, -1, 32767, -32768, 1234, -4321}, true},
        {"8-bit", Wav(1, 1, 8000, 8, Ints({0x80, 0x81, 0x00, 0xFF}, 1)), {0, 256, -32768, 32512}, true},
        // 24-bit: 128/256 is a tie (to even: 0), 384/256 a tie (2), 383/256 below it (1),
        // the top value rounds up past 32767 and is clipped.
        {"24-bit", Wav(1, 1, 48000, 24, Ints({0x80, 0x180, 0x17F, -0x80, -0x181, 0x7FFFFF, -0x800000}, 3)),
         {0, 2, 1, 0, -2, 32767, -32768}, false},
        {"32-bit", Wav(1, 1, 48000, 32, Ints({0x00008000, 0x00018000, 0x7FFFFFFF, -0x7FFFFFFF - 1}, 4)), {0, 2, 32767, -32768}, false},
        // Out of range clipped; infinities and values that are no number (a damaged file) too.
        {"float", Wav(3, 1, 44100, 32, Floats({0.5f, -0.5f, 1.5f, -1.5f, 0.25f / 32768, INFINITY, -INFINITY, NAN})),
         {16384, -16384, 32767, -32768, 0, 32767, -32768, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto path = dir / (std::string(c.Name) + ".wav");
        eatest::WriteFile(path, c.File);
        for (bool dither : {false, true}) {
            SoundFileSource source(path.string(), {0, dither});
            if (!dither || c.Exact) {
                EXPECT_EQ(ReadAll(source), c.Expected);
            }
        }
    }
}

// Dither turns a constant a quarter step above 0 into values whose mean is that quarter step;
// without it every sample rounds to 0.
TEST(SoundInput, DitherKeepsWhatRoundingLoses)
{
    eatest::ScratchDir dir;
    Bytes data;
    for (int i = 0; i < 20000; ++i)
        eatest::PutLE(data, 0x40, 3); // 64/256 of a 16-bit step
    eatest::WriteFile(dir / "quiet.wav", Wav(1, 1, 48000, 24, data));
    SoundFileSource plain((dir / "quiet.wav").string(), {0, false});
    SoundFileSource dithered((dir / "quiet.wav").string(), {0, true});
    const Pcm a = ReadAll(plain);
    const Pcm b = ReadAll(dithered);
    EXPECT_EQ(std::count(a.begin(), a.end(), 0), 20000);
    double mean = 0;
    for (std::int16_t v : b) {
        EXPECT_LE(std::abs(v), 1);
        mean += v;
    }
    EXPECT_NEAR(mean / 20000, 0.25, 0.03);
}

// 48000 Hz to 32000 Hz: exactly two thirds of the samples, and a 1 kHz tone stays a 1 kHz tone.
TEST(SoundInput, ResamplesToTheRateAskedFor)
{
    eatest::ScratchDir dir;
    Bytes data;
    for (int i = 0; i < 48001; ++i)
        eatest::PutLE(data, static_cast<std::uint16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * 1000 * i / 48000.0))), 2);
    eatest::WriteFile(dir / "tone.wav", Wav(1, 1, 48000, 16, data));
    SoundFileSource source((dir / "tone.wav").string(), {32000, false});
    EXPECT_EQ(source.SampleRate(), 32000);
    ASSERT_EQ(source.Frames(), 32001u);
    const Pcm out = ReadAll(source);
    double error = 0;
    double signal = 0;
    for (std::size_t i = 1000; i < 31000; ++i) {
        const double want = 16000 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 32000.0);
        error += (out[i] - want) * (out[i] - want);
        signal += want * want;
    }
    EXPECT_GT(10 * std::log10(signal / error), 60.0);
}

// The resampler fills one block at a time whatever the ratio of the rates: 1000 Hz to 768000 Hz
// in six channels comes out whole without any allocation near the size of its output.
TEST(SoundInput, ResamplingMemoryStaysSmallWhateverTheRatio)
{
    eatest::ScratchDir dir;
    Bytes data;
    for (int i = 0; i < 2000 * 6; ++i)
        eatest::PutLE(data, static_cast<std::uint16_t>((i * 2654435761u) >> 20), 2);
    eatest::WriteFile(dir / "slow.wav", Wav(1, 6, 1000, 16, data));
    Pcm block(4096 * 6);
    std::uint64_t frames = 0;
    std::size_t largest = 0;
    {
        const eatest::AllocationCount allocations;
        SoundFileSource source((dir / "slow.wav").string(), {768000, false});
        ASSERT_EQ(source.Frames(), 2000u * 768);
        for (std::size_t got = 1; got > 0; frames += got)
            got = source.Read(block);
        largest = allocations.Largest();
    }
    EXPECT_EQ(frames, 2000u * 768);
    EXPECT_LE(largest, std::size_t{4} << 20) << "one allocation took " << largest << " bytes";
}

// What a file holds comes out, never more; what its header announces is kept beside it, unless
// the header carries the mark of a program that wrote to a pipe instead of a length. A WAV whose
// data size is 0 with sound after it (streamed) is read to its end.
TEST(SoundInput, LengthIsWhatTheFileHolds)
{
    eatest::ScratchDir dir;
    Bytes little;
    Bytes big;
    Pcm ramp;
    for (int i = 0; i < 1000; ++i) {
        ramp.push_back(static_cast<std::int16_t>(i * 37 - 18000));
        eatest::PutLE(little, static_cast<std::uint16_t>(ramp.back()), 2);
        PutBE(big, static_cast<std::uint16_t>(ramp.back()), 2);
    }
    const Bytes wav = Wav(1, 1, 8000, 16, little);
    const Bytes cutWav(wav.begin(), wav.begin() + 44 + 801); // 400 samples and half of one
    const Bytes aiff = Aiff(8000, 1000, 2000, big);
    const Bytes cutAiff(aiff.begin(), aiff.end() - 1200);
    const struct {
        const char* Name;
        Bytes File;
        std::size_t Frames;
        std::optional<std::uint64_t> Announced;
    } cases[] = {
        {"whole.wav", wav, 1000, 1000},
        {"cut.wav", cutWav, 400, 1000},
        {"streamed.wav", WithSizes(wav, 0, 0), 1000, std::nullopt},
        {"streamed-36.wav", WithSizes(wav, 36, 0), 1000, std::nullopt},
        {"ffmpeg-pipe.wav", WithSizes(wav, 0xFFFFFFFF, 0xFFFFFFFF), 1000, std::nullopt},
        {"sox-pipe.wav", WithSizes(wav, 0x7FFFF024, 0x7FFFF000), 1000, std::nullopt},
        {"sox-pipe-cut.wav", WithSizes(cutWav, 0x7FFFF024, 0x7FFFF000), 400, std::nullopt},
        {"whole.aiff", aiff, 1000, 1000},
        {"cut.aiff", cutAiff, 400, 1000},
        {"sox-pipe.aiff", Aiff(8000, 0x1FC00000, 0x7F000000, big), 1000, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        eatest::WriteFile(dir / c.Name, c.File);
        SoundFileSource source((dir / c.Name).string(), {});
        EXPECT_EQ(source.InputLength().Frames, c.Frames);
        EXPECT_EQ(source.InputLength().Announced, c.Announced);
        EXPECT_EQ(ReadAll(source), Pcm(ramp.begin(), ramp.begin() + static_cast<std::ptrdiff_t>(c.Frames)));
    }
}

// Compressed files give their length in a header or tag, or not at all: the sound is counted to
// its real end. A tag claiming an hour is what the file announces; an MP3 without a tag, a FLAC
// written to a pipe and an Opus file missing its last bytes announce nothing.
TEST(SoundInput, CompressedSoundIsCountedToItsEnd)
{
    if (!eatest::HaveProgram("sox") || !eatest::HaveProgram("lame"))
        GTEST_SKIP() << "no sox or lame";
    eatest::ScratchDir dir;
    ASSERT_EQ(eatest::Run("sox -n -r 44100 -c 2 -b 16 in.wav synth 2 pluck A2 pluck E3").ExitCode, 0);
    ASSERT_EQ(eatest::Run("sox -n -r 44100 -c 2 -b 16 -t raw - synth 2 pluck A2 | "
                          "sox -t raw -r 44100 -e signed -b 16 -c 2 - -t flac - | cat > piped.flac")
                  .ExitCode,
              0);
    ASSERT_EQ(eatest::Run("lame --quiet -t -V 2 in.wav untagged.mp3").ExitCode, 0);
    ASSERT_EQ(eatest::Run("lame --quiet -V 2 in.wav hour.mp3").ExitCode, 0);
    Bytes mp3 = eatest::ReadFile(dir / "hour.mp3");
    const std::string head(mp3.begin(), mp3.begin() + 200);
    const std::size_t tag = std::min(head.find("Xing"), head.find("Info"));
    ASSERT_NE(tag, std::string::npos);
    ASSERT_NE(mp3[tag + 7] & 1, 0) << "the tag holds a frame count";
    const std::uint32_t hour = 3600 * 44100 / 1152;
    for (int i = 0; i < 4; ++i)
        mp3[tag + 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(hour >> (24 - 8 * i));
    eatest::WriteFile(dir / "hour.mp3", mp3);
    const bool opus = eatest::Run("ffmpeg -v error -i in.wav -c:a libopus whole.opus").ExitCode == 0;
    if (opus) {
        const Bytes whole = eatest::ReadFile(dir / "whole.opus");
        eatest::WriteFile(dir / "cut.opus", std::span(whole).first(whole.size() - 300));
    }
    const struct {
        const char* Name;
        std::uint64_t AtLeast;
        std::uint64_t AtMost;
        std::optional<std::uint64_t> Announced; // 0: some length above an hour's
    } cases[] = {
        {"piped.flac", 88200, 88200, std::nullopt},
        {"untagged.mp3", 88200, 88200 + 2 * 1152, std::nullopt},
        {"hour.mp3", 88200, 88200 + 2 * 1152, 0},
        {"cut.opus", 48000, 96000 - 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!opus && std::string(c.Name).ends_with(".opus"))
            continue;
        SoundFileSource source((dir / c.Name).string(), {});
        const auto length = source.InputLength();
        EXPECT_GE(length.Frames, c.AtLeast);
        EXPECT_LE(length.Frames, c.AtMost);
        if (c.Announced == 0u) {
            ASSERT_TRUE(length.Announced.has_value());
            EXPECT_GT(*length.Announced, 3599u * 44100);
        } else {
            EXPECT_EQ(length.Announced, c.Announced);
        }
        EXPECT_EQ(ReadAll(source).size(), length.Frames * 2);
    }
}

// Files that cannot become an EA stream: each error names the file.
TEST(SoundInput, UnusableFilesFailNamingTheFile)
{
    eatest::ScratchDir dir;
    eatest::WriteFile(dir / "text.wav", Bytes{'h', 'e', 'l', 'l', 'o'});
    std::filesystem::create_directory(dir / "folder");
    eatest::WriteFile(dir / "empty.wav", Wav(1, 2, 44100, 16, {}));
    eatest::WriteFile(dir / "eight.wav", Wav(1, 8, 44100, 16, Bytes(16 * 10, 0)));
    eatest::WriteFile(dir / "tone.wav", Wav(1, 1, 44100, 16, Bytes(200, 0)));
    eatest::WriteFile(dir / "slow.wav", Wav(1, 1, 999, 16, Bytes(200, 0)));
    eatest::WriteFile(dir / "fast.wav", Wav(1, 1, 768001, 16, Bytes(200, 0)));
    // One sample more than a stream at 768000 Hz can count, once resampled from 1000 Hz.
    eatest::WriteFile(dir / "long.wav", Wav(1, 1, 1000, 8, Bytes(0x7FFFFFFFu / 768 + 1, 0x80)));
    // No sound, and a chunk after its data chunk: that chunk is no sound either.
    Bytes listAfterData = Wav(1, 1, 8000, 16, {});
    for (char c : std::string("LIST"))
        listAfterData.push_back(static_cast<std::uint8_t>(c));
    eatest::PutLE(listAfterData, 4, 4);
    eatest::PutLE(listAfterData, 0x4F464E49, 4);
    eatest::WriteFile(dir / "listed.wav", WithSizes(listAfterData, static_cast<std::uint32_t>(listAfterData.size() - 8), 0));
    const struct {
        std::string Name;
        SoundOptions Options;
        std::string Says;
    } cases[] = {
        {"missing.wav", {}, "cannot be read"},
        {"text.wav", {}, "cannot be read"},
        {"empty.wav", {}, "no sound"},
        {"eight.wav", {}, "8 channels"},
        {"tone.wav", {1, false}, "cannot be made into 1 Hz: sample rates of 1000 to 768000 Hz are taken"},
        {"tone.wav", {768001, false}, "cannot be made into 768001 Hz"},
        {"slow.wav", {}, "has a sample rate of 999 Hz; sample rates of 1000 to 768000 Hz are taken"},
        {"slow.wav", {44100, false}, "999 Hz"},
        {"fast.wav", {}, "768001 Hz"},
        {"listed.wav", {}, "no sound"},
        {"long.wav", {768000, false}, "holds more than 2796202 samples per channel, more than an EA audio stream "
                                      "can count at 768000 Hz"},
        {"folder", {}, "is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = (dir / c.Name).string();
        try {
            SoundFileSource source(path, c.Options);
            ADD_FAILURE() << "no error";
        } catch (const SoundFileError& e) {
            EXPECT_EQ(e.Name(), path);
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
        }
    }
}

// Compressed files as Debian's libsndfile reads them: FLAC (lossless) gives the samples back.
TEST(SoundInput, ReadsFlacMadeBySox)
{
    eatest::ScratchDir dir;
    Bytes data;
    Pcm want;
    for (int i = 0; i < 4000; ++i) {
        want.push_back(static_cast<std::int16_t>((i * 7919) % 20000 - 10000));
        eatest::PutLE(data, static_cast<std::uint16_t>(want.back()), 2);
    }
    eatest::WriteFile(dir / "in.wav", Wav(1, 2, 44100, 16, data));
    if (eatest::Run("sox " + (dir / "in.wav").string() + " " + (dir / "in.flac").string()).ExitCode != 0)
        GTEST_SKIP() << "no sox";
    SoundFileSource source((dir / "in.flac").string(), {});
    EXPECT_EQ(source.Channels(), 2);
    EXPECT_EQ(ReadAll(source), want);
}

} // namespace

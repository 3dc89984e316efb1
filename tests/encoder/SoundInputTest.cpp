// Sound files in: what libsndfile reads comes out as 16-bit samples rounded to the nearest value
// (16-bit files unchanged), dithered only where asked and where the file is finer than 16 bits,
// resampled to exactly the length the rate change gives; unusable files fail naming the file.
#include "sound/SoundError.h"
#include "sound/SoundFileSource.h"

#include "support/Command.h"
#include "support/Files.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace {

using ea::sound::SoundFileError;
using ea::sound::SoundFileSource;
using ea::sound::SoundOptions;
using eatest::Bytes;
using Pcm = std::vector<std::int16_t>;

void Put(Bytes& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A WAV file: format tag 1 (integer PCM) or 3 (float), the samples as raw little-endian bytes.
Bytes Wav(int tag, int channels, int rate, int bits, const Bytes& data)
{
    Bytes b{'R', 'I', 'F', 'F'};
    Put(b, static_cast<std::uint32_t>(36 + data.size()), 4);
    for (char c : std::string("WAVEfmt "))
        b.push_back(static_cast<std::uint8_t>(c));
    Put(b, 16, 4);
    Put(b, static_cast<std::uint32_t>(tag), 2);
    Put(b, static_cast<std::uint32_t>(channels), 2);
    Put(b, static_cast<std::uint32_t>(rate), 4);
    Put(b, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
    Put(b, static_cast<std::uint32_t>(channels * bits / 8), 2);
    Put(b, static_cast<std::uint32_t>(bits), 2);
    for (char c : std::string("data"))
        b.push_back(static_cast<std::uint8_t>(c));
    Put(b, static_cast<std::uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Ints(std::initializer_list<std::int32_t> values, int bytes)
{
    Bytes b;
    for (std::int32_t v : values)
        Put(b, static_cast<std::uint32_t>(v), bytes);
    return b;
}

Bytes Floats(std::initializer_list<float> values)
{
    Bytes b;
    for (float v : values) {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        Put(b, u, 4);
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
        Put(data, 0x40, 3); // 64/256 of a 16-bit step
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
        Put(data, static_cast<std::uint16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * 1000 * i / 48000.0))), 2);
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

// Files that cannot become an EA stream: each error names the file.
TEST(SoundInput, UnusableFilesFailNamingTheFile)
{
    eatest::ScratchDir dir;
    eatest::WriteFile(dir / "text.wav", Bytes{'h', 'e', 'l', 'l', 'o'});
    eatest::WriteFile(dir / "empty.wav", Wav(1, 2, 44100, 16, {}));
    eatest::WriteFile(dir / "eight.wav", Wav(1, 8, 44100, 16, Bytes(16 * 10, 0)));
    eatest::WriteFile(dir / "tone.wav", Wav(1, 1, 44100, 16, Bytes(200, 0)));
    const struct {
        std::string Name;
        SoundOptions Options;
        std::string Says;
    } cases[] = {
        {"missing.wav", {}, "cannot be read"},
        {"text.wav", {}, "cannot be read"},
        {"empty.wav", {}, "no sound"},
        {"eight.wav", {}, "8 channels"},
        {"tone.wav", {1, false}, "Hz"},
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
        Put(data, static_cast<std::uint16_t>(want.back()), 2);
    }
    eatest::WriteFile(dir / "in.wav", Wav(1, 2, 44100, 16, data));
    if (eatest::Run("sox " + (dir / "in.wav").string() + " " + (dir / "in.flac").string()).ExitCode != 0)
        GTEST_SKIP() << "no sox";
    SoundFileSource source((dir / "in.flac").string(), {});
    EXPECT_EQ(source.Channels(), 2);
    EXPECT_EQ(ReadAll(source), want);
}

} // namespace

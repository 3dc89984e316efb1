// Sound files as a movie's audio: encoded on the way at the AVI's own frame rate, chunk k of the
// sound after frame k + 1 as in the real movies, the chunks paced in whole EA-XA frames and the
// sound as long as the file's; the probe's line for them; a sound that cannot be paced fails
// naming the file and writes nothing. With a real movie's AVI, ffmpeg plays picture and sound
// for the same time.
#include "MovieMux.h"

#include "support/AviFixture.h"
#include "support/Command.h"
#include "support/EaMovie.h"
#include "support/Files.h"
#include "support/ProgressSinks.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using eatest::Bytes;

void Put(Bytes& b, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes ToneWav(int channels, int rate, int frames)
{
    Bytes data;
    for (int i = 0; i < frames * channels; ++i)
        Put(data, static_cast<std::uint16_t>(std::lround(9000 * std::sin(i * 0.03))), 2);
    Bytes b{'R', 'I', 'F', 'F'};
    Put(b, static_cast<std::uint32_t>(36 + data.size()), 4);
    for (char c : std::string("WAVEfmt "))
        b.push_back(static_cast<std::uint8_t>(c));
    Put(b, 16, 4), Put(b, 1, 2), Put(b, static_cast<std::uint32_t>(channels), 2), Put(b, static_cast<std::uint32_t>(rate), 4);
    Put(b, static_cast<std::uint32_t>(rate * channels * 2), 4), Put(b, static_cast<std::uint32_t>(channels * 2), 2), Put(b, 16, 2);
    for (char c : std::string("data"))
        b.push_back(static_cast<std::uint8_t>(c));
    Put(b, static_cast<std::uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Avi(std::uint32_t rate, std::uint32_t scale, std::size_t frames)
{
    eatest::AviRecipe recipe;
    recipe.Rate = rate;
    recipe.Scale = scale;
    for (std::size_t i = 0; i < frames; ++i)
        recipe.Movi.push_back(eatest::VideoChunk(recipe, eatest::FakeFrame(i, 100 + i, i == 0), i == 0));
    return eatest::BuildAvi(recipe);
}

TEST(SoundFileAudio, EncodedAtTheAvisFrameRate)
{
    eatest::ScratchDir dir;
    eatest::WriteFile(dir / "in.avi", Avi(15, 1, 30));
    eatest::WriteFile(dir / "in.wav", ToneWav(2, 22050, 44100));
    eatest::NullSink video, sound;
    moviemux::ConvertToMovie(video, sound, dir / "in.avi", dir / "in.wav", dir / "out.vp6");

    const auto chunks = eatest::ReadEaChunks(eatest::ReadFile(dir / "out.vp6"));
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].Id, ea::kMVhd);
    EXPECT_EQ(chunks[1].Id, ea::kSCHl);
    EXPECT_EQ(chunks[2].Id, ea::kMV0K);
    EXPECT_EQ(chunks[3].Id, ea::kSCCl);
    std::vector<std::uint32_t> counts;
    std::size_t frames = 0;
    for (std::size_t i = 2; i < chunks.size(); ++i) {
        if (chunks[i].Id == ea::kMV0K || chunks[i].Id == ea::kMV0F) {
            ++frames;
        } else if (chunks[i].Id == ea::kSCDl) {
            // The sound of frame k follows frame k + 1 (SCCl takes the place after the first);
            // what is left when the frames end follows the last one.
            EXPECT_EQ(frames, std::min<std::size_t>(counts.size() + 2, 30)) << i;
            counts.push_back(ea::ByteSwap32(ea::LoadLE32(chunks[i].Payload.data())));
        }
    }
    EXPECT_EQ(frames, 30u);
    // 1470 samples a frame: the running total is the first multiple of 28 at or above 1470 k.
    ASSERT_EQ(counts.size(), 30u);
    std::uint32_t total = 0;
    for (std::uint32_t k = 1; k <= counts.size(); ++k) {
        total += counts[k - 1];
        EXPECT_EQ(total, (1470 * k + 27) / 28 * 28) << k;
    }
    EXPECT_EQ(total, 44100u);
    EXPECT_EQ(std::string(chunks[1].Payload.begin(), chunks[1].Payload.begin() + 4), "GSTR");
}

TEST(SoundFileAudio, ProbeTellsSoundFilesFromStreams)
{
    eatest::ScratchDir dir;
    eatest::WriteFile(dir / "in.wav", ToneWav(1, 8000, 800));
    eatest::WriteFile(dir / "in.asf", eatest::JoinChunks({{ea::kSCHl, Bytes{'G', 'S', 'T', 'R', 1, 0, 0, 0, 0xFF}}}));
    eatest::WriteFile(dir / "junk.bin", Bytes(100, 7));
    EXPECT_TRUE(moviemux::IsSoundFile(dir / "in.wav"));
    EXPECT_FALSE(moviemux::IsSoundFile(dir / "in.asf"));
    EXPECT_FALSE(moviemux::IsSoundFile(dir / "junk.bin"));
    const auto text = moviemux::SoundFileCodecText(dir / "in.wav");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "Codec version: sound file to encode (1 ch, 8000 Hz)");
}

TEST(SoundFileAudio, SoundThatCannotBePacedFailsNamingTheFile)
{
    eatest::ScratchDir dir;
    eatest::WriteFile(dir / "in.avi", Avi(15, 1, 5));
    eatest::WriteFile(dir / "slow.wav", ToneWav(1, 100, 500)); // under 7 samples a frame
    eatest::WriteFile(dir / "out.vp6", Bytes{1, 2, 3});
    eatest::NullSink video, sound;
    try {
        moviemux::ConvertToMovie(video, sound, dir / "in.avi", dir / "slow.wav", dir / "out.vp6");
        ADD_FAILURE() << "no error";
    } catch (const moviemux::MuxError& e) {
        EXPECT_NE(std::string(e.what()).find("slow.wav"), std::string::npos) << e.what();
    }
    EXPECT_EQ(eatest::ReadFile(dir / "out.vp6"), (Bytes{1, 2, 3}));
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"in.avi", "slow.wav", "out.vp6"}));
}

// reelbinder-cli takes the sound file after -a and shows what it is.
TEST(SoundFileAudio, CliTakesSoundFiles)
{
    eatest::ScratchDir dir;
    eatest::WriteFile(dir / "in.avi", Avi(25, 1, 10));
    eatest::WriteFile(dir / "in.wav", ToneWav(2, 32000, 12800));
    const auto r = eatest::Run(std::string(REELBINDER_CLI) + " in.avi -a in.wav -o out.vp6");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("\nCodec version: sound file to encode (2 ch, 32000 Hz)\nConvertion complete!\n"), std::string::npos)
        << r.Out;
    EXPECT_TRUE(std::filesystem::exists(dir / "out.vp6"));
}

#ifdef SPOOLCAT
// The real THX_logo's AVI (from spoolcat) with 6 seconds of sound: ffmpeg finds 150 frames at 25
// fps and 6 seconds of adpcm_ea_r3 sound in the movie.
TEST(SoundFileAudio, FfmpegPlaysPictureAndSoundForTheSameTime)
{
    const auto movie = eatest::SharedSamples() / "THX_logo.vp6";
    if (!std::filesystem::exists(movie) || !eatest::HaveProgram("ffmpeg"))
        GTEST_SKIP() << "no real movies or no ffmpeg";
    eatest::ScratchDir dir;
    std::filesystem::copy_file(movie, dir / "THX_logo.vp6");
    ASSERT_EQ(eatest::Run(std::string(SPOOLCAT) + " THX_logo.vp6").ExitCode, 0);
    eatest::WriteFile(dir / "in.wav", ToneWav(2, 44100, 6 * 44100));
    eatest::NullSink video, sound;
    moviemux::ConvertToMovie(video, sound, dir / "THX_logo.avi", dir / "in.wav", dir / "out.vp6");
    const auto audio = eatest::Run("ffmpeg -v error -i out.vp6 -vn -f s16le -");
    ASSERT_EQ(audio.ExitCode, 0) << audio.Err;
    const auto frames = eatest::Run("ffmpeg -v error -i out.vp6 -an -f framemd5 -");
    ASSERT_EQ(frames.ExitCode, 0) << frames.Err;
    std::size_t pictures = 0;
    for (std::size_t at = 0; (at = frames.Out.find("\n0,", at)) != std::string::npos; ++at)
        ++pictures;
    const double soundSeconds = static_cast<double>(audio.Out.size()) / 4 / 44100;
    EXPECT_EQ(pictures, 150u);
    EXPECT_NEAR(soundSeconds, static_cast<double>(pictures) / 25.0, 1 / 25.0);
}
#endif

} // namespace

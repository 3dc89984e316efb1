// Sound files as a movie's audio: encoded on the way at the AVI's own frame rate, chunk k of the
// sound after frame k + 1 as in the real movies, the chunks paced in whole EA-XA frames and the
// sound as long as the file's; the probe's line for them; a sound that cannot be paced fails
// naming the file and writes nothing. With a real movie's AVI, ffmpeg plays picture and sound
// for the same time. As EA Layer III (codec 23), spoolcat decodes the movie's sound within one
// step of mpg123's decode of lame's own MP3, at MPEG-1 and the lower rates.
#include "MovieMux.h"

#ifdef REELBINDER_LAYER3
#include "encode/LameEncoder.h"
#include "encode/Layer3Rates.h"
#include "ea/AudioHeader.h"
#include "OutsideReference.h"
#endif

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

std::vector<std::int16_t> Tone(int channels, int frames)
{
    std::vector<std::int16_t> pcm;
    for (int i = 0; i < frames * channels; ++i)
        pcm.push_back(static_cast<std::int16_t>(std::lround(9000 * std::sin(i * 0.03))));
    return pcm;
}

Bytes ToneWav(int channels, int rate, int frames)
{
    Bytes data;
    for (std::int16_t v : Tone(channels, frames))
        Put(data, static_cast<std::uint16_t>(v), 2);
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

#ifdef REELBINDER_LAYER3
struct Layer3Case {
    const char* Name;
    int Channels, Rate, Frames, Kbps; // Kbps 0: the rate's default
    std::uint32_t FrameRate, FrameScale;
    std::size_t VideoFrames;
};

// The movie's codec-23 stream: SCHl with codec 23, SCDl chunks after the frames whose granules
// yield the sound's length, and spoolcat's decode of the movie within one step of mpg123's decode
// of lame's MP3 of the same samples after the 1105-sample delay.
TEST(SoundFileAudio, Layer3SoundDecodesAsLamesMp3)
{
    const Layer3Case cases[] = {
        {"stereo 44100 Hz at 25 fps", 2, 44100, 44100 + 333, 0, 25, 1, 25},
        {"mono 22050 Hz at NTSC rate", 1, 22050, 22050, 64, 30000, 1001, 30},
        {"stereo 8000 Hz at 25 fps, chunks without granules", 2, 8000, 8000, 0, 25, 1, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        eatest::ScratchDir dir;
        eatest::WriteFile(dir / "in.avi", Avi(c.FrameRate, c.FrameScale, c.VideoFrames));
        eatest::WriteFile(dir / "in.wav", ToneWav(c.Channels, c.Rate, c.Frames));
        eatest::NullSink video, sound;
        moviemux::ConvertToMovie(video, sound, dir / "in.avi", dir / "in.wav", dir / "out.vp6",
                                 {ea::kCodecMpeg, c.Kbps});

        const auto chunks = eatest::ReadEaChunks(eatest::ReadFile(dir / "out.vp6"));
        ASSERT_GE(chunks.size(), 4u);
        ASSERT_EQ(chunks[1].Id, ea::kSCHl);
        const auto format = ea::LoadAudioHeader(chunks[1].Payload);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->Codec, ea::kCodecMpeg);
        EXPECT_EQ(format->SampleRate, c.Rate);
        EXPECT_EQ(format->Channels, c.Channels);
        std::uint64_t total = 0;
        std::uint32_t scdl = 0;
        std::uint32_t counted = 0;
        for (const auto& chunk : chunks) {
            if (chunk.Id == ea::kSCDl) {
                total += ea::LoadLE32(chunk.Payload.data()); // little-endian in every codec-23 stream
                ++scdl;
            } else if (chunk.Id == ea::kSCCl) {
                counted = ea::ByteSwap32(ea::LoadLE32(chunk.Payload.data()));
            }
        }
        EXPECT_EQ(total, static_cast<std::uint64_t>(c.Frames));
        EXPECT_EQ(scdl, counted);

        ASSERT_EQ(eatest::RunSpoolcat("out.vp6").ExitCode, 0);
        const eatest::AviContents avi = eatest::ReadAvi(dir / "out.avi");
        EXPECT_EQ(avi.frames.size(), c.VideoFrames);
        ASSERT_EQ(avi.audio.size(), static_cast<std::size_t>(c.Frames * c.Channels));
        if (!eatest::HaveProgram("mpg123"))
            GTEST_SKIP() << "mpg123 is not installed: the decoded sound is not compared";
        const int kbps = c.Kbps != 0 ? c.Kbps : ea::encode::DefaultLayer3Bitrate(c.Rate, c.Channels);
        ea::encode::LameEncoder lame(c.Channels, c.Rate, kbps);
        eatest::Bytes mp3;
        lame.Encode(Tone(c.Channels, c.Frames), mp3);
        lame.Flush(mp3);
        eatest::WriteFile(dir / "lame.mp3", mp3);
        std::vector<float> reference = eatest::Mpg123Decode(dir / "lame.mp3");
        const std::size_t wanted = static_cast<std::size_t>(1105 + c.Frames) * static_cast<std::size_t>(c.Channels);
        ASSERT_GE(reference.size(), wanted);
        reference.resize(wanted);
        const auto d = eatest::CompareWithReference(avi.audio, reference, c.Channels, 1105);
        EXPECT_LE(d.largest, 1) << "at interleaved sample " << d.at;
        double energy = 0;
        for (std::int16_t v : avi.audio)
            energy += double(v) * v;
        EXPECT_GT(energy / static_cast<double>(avi.audio.size()), 1e6);
    }
}

// reelbinder-cli --codec 23 [--bitrate K]: a codec-23 movie; a bit rate the sound's rate does not
// have fails naming the file and the bit rates it has, and leaves no movie.
TEST(SoundFileAudio, CliEncodesLayer3)
{
    eatest::ScratchDir dir;
    eatest::WriteFile(dir / "in.avi", Avi(25, 1, 10));
    eatest::WriteFile(dir / "in.wav", ToneWav(2, 22050, 8820));
    const std::string cli = REELBINDER_CLI;
    const auto r = eatest::Run(cli + " in.avi -a in.wav -o out.vp6 --codec 23 --bitrate 80");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const auto chunks = eatest::ReadEaChunks(eatest::ReadFile(dir / "out.vp6"));
    ASSERT_GE(chunks.size(), 2u);
    const auto format = ea::LoadAudioHeader(chunks[1].Payload);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->Codec, ea::kCodecMpeg);

    const auto bad = eatest::Run(cli + " in.avi -a in.wav -o bad.vp6 --codec 23 --bitrate 320");
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_NE(bad.Err.find("in.wav"), std::string::npos) << bad.Err;
    EXPECT_NE(bad.Err.find("320 kbit/s is not a bit rate of Layer III at 22050 Hz (MPEG-2): 8, 16"), std::string::npos)
        << bad.Err;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.vp6"));
}
#endif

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

#ifdef REELBINDER_LAYER3
// The same with codec-23 sound. Debian's ffmpeg has no codec 23 in EA files ("not implemented"),
// so it is asked for the picture only: the 150 frames still come through with the Layer III
// chunks between them. spoolcat gives the sound, as long as the picture within one frame.
TEST(SoundFileAudio, Layer3MovieKeepsPictureAndSoundTogether)
{
    const auto movie = eatest::SharedSamples() / "THX_logo.vp6";
    if (!std::filesystem::exists(movie) || !eatest::HaveProgram("ffmpeg"))
        GTEST_SKIP() << "no real movies or no ffmpeg";
    eatest::ScratchDir dir;
    std::filesystem::copy_file(movie, dir / "THX_logo.vp6");
    ASSERT_EQ(eatest::Run(std::string(SPOOLCAT) + " THX_logo.vp6").ExitCode, 0);
    eatest::WriteFile(dir / "in.wav", ToneWav(2, 44100, 6 * 44100));
    eatest::NullSink video, sound;
    moviemux::ConvertToMovie(video, sound, dir / "THX_logo.avi", dir / "in.wav", dir / "out.vp6", {ea::kCodecMpeg, 0});
    const auto frames = eatest::Run("ffmpeg -v error -i out.vp6 -an -f framemd5 -");
    ASSERT_EQ(frames.ExitCode, 0) << frames.Err;
    std::size_t pictures = 0;
    for (std::size_t at = 0; (at = frames.Out.find("\n0,", at)) != std::string::npos; ++at)
        ++pictures;
    EXPECT_EQ(pictures, 150u);
    std::filesystem::rename(dir / "out.vp6", dir / "l3.vp6");
    ASSERT_EQ(eatest::Run(std::string(SPOOLCAT) + " l3.vp6").ExitCode, 0);
    const eatest::AviContents avi = eatest::ReadAvi(dir / "l3.avi");
    EXPECT_EQ(avi.frames.size(), 150u);
    const double soundSeconds = static_cast<double>(avi.audio.size()) / 2 / 44100;
    EXPECT_NEAR(soundSeconds, static_cast<double>(pictures) / 25.0, 1 / 25.0);
    // The tone itself, not silence: within 20 dB of the source's signal-to-noise ratio.
    const auto source = Tone(2, 6 * 44100);
    ASSERT_EQ(avi.audio.size(), source.size());
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        signal += double(source[i]) * source[i];
        noise += (double(avi.audio[i]) - source[i]) * (double(avi.audio[i]) - source[i]);
    }
    EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 20.0);
}
#endif
#endif

} // namespace

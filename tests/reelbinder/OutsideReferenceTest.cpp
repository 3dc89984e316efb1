// Conversions of AVIs that an outside writer made: ffmpeg's layout (JUNK, an INFO list, moved
// lists) gives the same movie as spoolcat's, and the real movies of the shared samples,
// turned into AVIs by ffmpeg, come back with their frames, key marks and audio byte for byte.
#include "MovieMux.h"
#include "support/AviFixture.h"
#include "support/AviLayouts.h"
#include "support/EaMovie.h"
#include "support/ScratchDir.h"
#include "support/Command.h"
#include "support/Files.h"
#include "support/ProgressSinks.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace eatest;

namespace {

std::vector<std::uint8_t> Convert(const std::filesystem::path& avi, const std::filesystem::path& audio,
                                  const std::filesystem::path& movie)
{
    NullSink video, sound;
    moviemux::ConvertToMovie(video, sound, avi, audio, movie);
    return ReadFile(movie);
}

bool Contains(const std::vector<std::uint8_t>& bytes, std::string_view text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(FfmpegLayoutTest, ConvertsToTheSameMovieAsThePlainLayout)
{
    if (!HaveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    AviRecipe recipe{.Scale = 1, .Rate = 15, .PcmStream = true};
    const std::size_t sizes[] = {41, 17, 1, 33, 8, 9, 120, 3};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        recipe.Movi.push_back(VideoChunk(recipe, FakeFrame(i, sizes[i], i == 0 || i == 5), i == 0 || i == 5));
        recipe.Movi.push_back(PcmChunk(recipe, 20 + i));
    }
    ScratchDir dir;
    WriteFile(dir / "plain.avi", BuildAvi(recipe));
    WriteFile(dir / "in.asf", JoinChunks(MakeAudioStream(12)));
    ASSERT_EQ(eatest::Run("ffmpeg -v error -y -i " + Quote(dir / "plain.avi") + " -c copy -map 0 " +
                         Quote(dir / "ffmpeg.avi")).ExitCode,
              0);
    const auto ffmpegAvi = ReadFile(dir / "ffmpeg.avi");
    // ffmpeg reserves index room with "JUNK" and adds an "INFO" list, so nothing stands where the
    // plain layout has it. (It writes "ix00" chunks only past 1 GB; the fixtures build those.)
    for (const char* id : {"JUNK", "INFO", "01wb"})
        EXPECT_TRUE(Contains(ffmpegAvi, id)) << "ffmpeg's AVI has no " << id;

    const auto plain = Convert(dir / "plain.avi", dir / "in.asf", dir / "plain.vp6");
    const auto other = Convert(dir / "ffmpeg.avi", dir / "in.asf", dir / "ffmpeg.vp6");
    EXPECT_EQ(ChunkIds(ReadEaChunks(other)), ChunkIds(ReadEaChunks(plain)));
    EXPECT_EQ(other, plain);
}

// ffprobe, an outside reader, takes the OpenDML layouts built in code for the frames and key
// marks that the movie must hold: the layouts are laid out as real OpenDML files are.
TEST(FfmpegLayoutTest, ReadsTheOpenDmlLayoutsAsTheMovieHoldsThem)
{
    if (!HaveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    ScratchDir dir;
    for (const LayoutCase& layout : AviLayouts()) {
        const Movi movi = layout.Make();
        if (movi.Recipe.AvixStarts.empty())
            continue;
        SCOPED_TRACE(layout.Name);
        WriteFile(dir / "in.avi", BuildAvi(movi.Recipe));
        ASSERT_EQ(eatest::Run("ffprobe -v error -select_streams v -show_entries packet=size,flags -of csv=p=0 " +
                             Quote(dir / "in.avi") + " >" + Quote(dir / "packets.txt")).ExitCode,
                  0);
        const auto listed = ReadFile(dir / "packets.txt");
        std::string expected;
        for (const Frame& f : movi.Frames)
            if (!f.Data.empty()) // ffprobe lists no empty packets
                expected += std::to_string(f.Data.size()) + (f.Key ? ",K_\n" : ",__\n");
        EXPECT_EQ(std::string(listed.begin(), listed.end()), expected);
    }
}

struct SampleCase {
    const char* File;
    bool WholeFile; // the rebuilt movie is the original file apart from the movie header
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.File; }

class SampleTest : public testing::TestWithParam<SampleCase> {};

TEST_P(SampleTest, AviFromRealMovieTurnsBackIntoIt)
{
    const std::filesystem::path samples = SharedSamples();
    if (samples.empty() || !std::filesystem::exists(samples / GetParam().File))
        GTEST_SKIP() << "the shared samples are not there";
    if (!HaveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";

    const auto original = ReadFile(samples / GetParam().File);
    const auto originalChunks = ReadEaChunks(original);
    ScratchDir dir;
    ASSERT_EQ(eatest::Run("ffmpeg -v error -y -i " + Quote(samples / GetParam().File) +
                         " -c:v copy -an -tag:v VP60 " + Quote(dir / "x.avi")).ExitCode,
              0);
    ASSERT_EQ(moviemux::GetVP6Profile(dir / "x.avi"), 1);
    ea::MovieHeader info;
    moviemux::ReadVideoInfo(dir / "x.avi", info);

    // Video only: the frames of the AVI (ffmpeg stops at "SCEl", so maybe not all) are the
    // original's first frames, key marks included.
    const auto videoOnly = Convert(dir / "x.avi", moviemux::kNoAudio, dir / "video.vp6");
    const auto frames = MovieFrames(ReadEaChunks(videoOnly));
    const auto originalFrames = MovieFrames(originalChunks);
    ASSERT_GT(frames.size(), 0u);
    EXPECT_EQ(frames.size(), info.FrameCount);
    ASSERT_LE(frames.size(), originalFrames.size());
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), originalFrames.begin()));
    EXPECT_GT(std::count_if(frames.begin(), frames.end(), [](const Frame& f) { return f.Key; }), 0);

    // With the movie's own audio stream the chunks interleave as they did in the original, and
    // the rebuilt movie is the original's beginning after the movie header.
    auto movie = videoOnly;
    const auto audio = AudioChunks(originalChunks);
    if (!audio.empty()) {
        WriteFile(dir / "x.asf", JoinChunks(audio));
        movie = Convert(dir / "x.avi", dir / "x.asf", dir / "movie.vp6");
        EXPECT_EQ(AudioChunks(ReadEaChunks(movie)), audio);
    }
    const std::size_t header = ea::MovieHeader::kChunkBytes;
    ASSERT_LE(movie.size(), original.size());
    EXPECT_TRUE(std::equal(movie.begin() + header, movie.end(), original.begin() + header));
    if (GetParam().WholeFile) {
        EXPECT_EQ(movie.size(), original.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleTest,
                         testing::Values(SampleCase{"THX_logo.vp6", false}, SampleCase{"ealogo.vp6", true},
                                         SampleCase{"Scene16.vp6", false}, SampleCase{"blank.vp6", true}),
                         [](const auto& p) {
                             std::string name = p.param.File;
                             return name.substr(0, name.find('.'));
                         });

} // namespace

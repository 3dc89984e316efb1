// The two programs in a circle: spoolcat turns a real movie into an AVI in its plain layout, and
// the movie builder, given that AVI and the movie's own audio stream, gives the movie back byte for
// byte; only the codec code in the movie header differs (the AVI's handler "vp60" against 0).
#include "MovieMux.h"
#include "support/EaMovie.h"
#include "support/ScratchDir.h"
#include "support/Command.h"
#include "support/Files.h"
#include "support/ProgressSinks.h"

#include <gtest/gtest.h>

using namespace eatest;

namespace {

class SpoolcatRoundTripTest : public testing::TestWithParam<const char*> {};

TEST_P(SpoolcatRoundTripTest, MovieComesBackWhole)
{
#ifndef SPOOLCAT
    GTEST_SKIP() << "spoolcat is not built";
#else
    const std::filesystem::path samples = SharedSamples();
    const std::string name = GetParam();
    if (samples.empty() || !std::filesystem::exists(samples / (name + ".vp6")))
        GTEST_SKIP() << "the shared samples are not there";

    ScratchDir dir;
    ASSERT_EQ(eatest::Run("cd " + Quote(dir.Path()) + " && " + Quote(SPOOLCAT) + " " +
                         Quote(samples / (name + ".vp6")) + " >/dev/null").ExitCode,
              0);
    const auto original = ReadFile(samples / (name + ".vp6"));
    const auto audio = AudioChunks(ReadEaChunks(original));
    std::filesystem::path audioName = moviemux::kNoAudio;
    if (!audio.empty()) {
        audioName = dir / "audio.asf";
        WriteFile(audioName, JoinChunks(audio));
    }
    NullSink video, sound;
    moviemux::ConvertToMovie(video, sound, dir / (name + ".avi"), audioName, dir / "movie.vp6");

    const auto movie = ReadFile(dir / "movie.vp6");
    ASSERT_EQ(movie.size(), original.size());
    EXPECT_EQ(ea::LoadFourCC(movie.data() + 8), ea::MakeFourCC("vp60"));
    EXPECT_TRUE(std::equal(movie.begin(), movie.begin() + 8, original.begin()));
    EXPECT_TRUE(std::equal(movie.begin() + 12, movie.end(), original.begin() + 12));
#endif
}

INSTANTIATE_TEST_SUITE_P(Samples, SpoolcatRoundTripTest,
                         testing::Values("THX_logo", "ealogo", "Scene16", "blank"),
                         [](const auto& p) { return std::string(p.param); });

} // namespace

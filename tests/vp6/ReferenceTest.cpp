// Every frame of the four real movies against ffmpeg's decode of the same frames, all three
// planes, bit for bit. ffmpeg reads them from an AVI built here with the frames as they are
// (its reader of EA movies stops at the audio's end), one output picture per frame.
#include "codec/vp6/Decoder.h"
#include "support/AviFixture.h"
#include "support/Command.h"
#include "support/EaMovie.h"
#include "support/Files.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using eatest::Bytes;

struct Movie {
    ea::MovieHeader Header;
    std::vector<eatest::Frame> Frames;
};

Movie LoadMovie(const std::filesystem::path& path)
{
    Movie movie;
    const auto chunks = eatest::ReadEaChunks(eatest::ReadFile(path), eatest::EaLayout::Padded);
    for (const auto& c : chunks)
        if (c.Id == ea::kMVhd && c.Payload.size() >= ea::MovieHeader::kPayloadBytes)
            movie.Header = ea::MovieHeader::LoadPayload(c.Payload.data());
    movie.Frames = eatest::MovieFrames(chunks);
    return movie;
}

// ffmpeg's pictures of the frames, yuv420p, one after the other. options go before the input.
Bytes FfmpegPictures(const Movie& movie, const eatest::ScratchDir& dir, const std::string& options = "")
{
    eatest::AviRecipe recipe;
    recipe.Width = movie.Header.FrameWidth;
    recipe.Height = movie.Header.FrameHeight;
    recipe.Rate = movie.Header.FrameRate;
    recipe.Scale = movie.Header.FrameScale;
    for (const eatest::Frame& f : movie.Frames)
        recipe.Movi.push_back(eatest::VideoChunk(recipe, f.Data, f.Key));
    eatest::WriteFile(dir / "movie.avi", eatest::BuildAvi(recipe));
    const auto run = eatest::Run("ffmpeg -v error " + options + " -i " + eatest::Quote(dir / "movie.avi") +
                                 " -an -f rawvideo -pix_fmt yuv420p -fps_mode passthrough -y " +
                                 eatest::Quote(dir / "ffmpeg.yuv"));
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return eatest::ReadFile(dir / "ffmpeg.yuv");
}

// Decodes the movie's frames and compares each picture with ffmpeg's; stops at the first
// frame that differs.
void ExpectFfmpegsPictures(const Movie& movie, const Bytes& reference)
{
    vp6::Decoder decoder;
    std::size_t at = 0;
    std::size_t pictures = 0;
    for (std::size_t i = 0; i < movie.Frames.size(); ++i) {
        const vp6::Status status = decoder.Decode(movie.Frames[i].Data);
        if (!vp6::HasPicture(status))
            continue;
        ++pictures;
        for (int plane = 0; plane < 3; ++plane) {
            const vp6::PlaneView v = decoder.View(plane);
            for (int y = 0; y < v.Height; ++y, at += static_cast<std::size_t>(v.Width)) {
                ASSERT_LE(at + static_cast<std::size_t>(v.Width), reference.size()) << "ffmpeg has fewer pictures";
                const auto row = v.Row(y);
                const auto mismatch = std::mismatch(row.begin(), row.end(), reference.begin() + static_cast<std::ptrdiff_t>(at));
                ASSERT_EQ(mismatch.first, row.end())
                    << "frame " << i << " (" << vp6::Describe(status) << "), plane " << plane << ", row " << y
                    << ", column " << (mismatch.first - row.begin()) << ": " << int{*mismatch.first} << ", ffmpeg "
                    << int{*mismatch.second};
            }
        }
    }
    EXPECT_EQ(at, reference.size()) << "ffmpeg has more pictures than the " << pictures << " decoded";
}

bool HaveReferences()
{
    return !eatest::SharedSamples().empty() && eatest::HaveProgram("ffmpeg");
}

class RealMovie : public testing::TestWithParam<const char*> {};

TEST_P(RealMovie, EveryFrameIsFfmpegsPicture)
{
    if (!HaveReferences())
        GTEST_SKIP() << "needs ../shared/samples and ffmpeg";
    const Movie movie = LoadMovie(eatest::SharedSamples() / GetParam());
    ASSERT_EQ(movie.Frames.size(), movie.Header.FrameCount);
    eatest::ScratchDir dir;
    ExpectFfmpegsPictures(movie, FfmpegPictures(movie, dir));
}

INSTANTIATE_TEST_SUITE_P(Samples, RealMovie, testing::Values("THX_logo.vp6", "ealogo.vp6", "Scene16.vp6", "blank.vp6"),
                         [](const testing::TestParamInfo<const char*>& movie) {
                             const std::string name = movie.param;
                             return name.substr(0, name.find('.'));
                         });

// The real movies use version 7 of the simple profile only. With their key frames marked as
// another version or as the advanced profile, the same bits are read as that syntax: filter
// settings, prediction deblocking, the four-tap filters, the other versions' transform choice.
// The data then no longer means a picture, and much of it is concealed, but both decoders must
// read it alike. The reference is ffmpeg's C code (-cpuflags 0): its SSE2 four-tap and
// transform differ from it on the extreme pixels such data gives.
TEST(RemarkedMovie, OtherVersionsAndProfilesAreReadAsFfmpegReadsThem)
{
    if (!HaveReferences())
        GTEST_SKIP() << "needs ../shared/samples and ffmpeg";
    struct Case {
        const char* File;
        std::uint8_t KeyByte1; // version << 3 | profile << 1
    };
    for (const Case c : {Case{"Scene16.vp6", 8 << 3 | 3 << 1}, Case{"THX_logo.vp6", 6 << 3}}) {
        SCOPED_TRACE(testing::Message() << c.File << " as byte 1 = " << int{c.KeyByte1});
        Movie movie = LoadMovie(eatest::SharedSamples() / c.File);
        for (eatest::Frame& f : movie.Frames)
            if (f.Key)
                f.Data[1] = c.KeyByte1;
        eatest::ScratchDir dir;
        ExpectFfmpegsPictures(movie, FfmpegPictures(movie, dir, "-cpuflags 0"));
    }
}

} // namespace

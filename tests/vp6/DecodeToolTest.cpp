// vp6-decode, the program: its Y4M is what ffmpeg reads as yuv420p at the movie's size and rate,
// with the decoder's pictures; standard output gets the same bytes; a cut movie keeps the frames
// before the cut and ends with a warning and status 1.
#include "codec/vp6/Decoder.h"
#include "support/Command.h"
#include "support/EaMovie.h"
#include "support/Files.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The path of the tool under test, taken from the VP6_DECODE_EXE macro.
const std::string kTool = VP6_DECODE_EXE;

std::string Tool(const std::filesystem::path& in, const std::string& out)
{
    // out is left unquoted so callers can pass "-" with a shell redirection; callers quote their
    // own file paths.
    return eatest::Quote(kTool) + " " + eatest::Quote(in) + " " + out;
}

bool HaveReferences()
{
    // The reference test needs both the shared samples and ffmpeg.
    return !eatest::SharedSamples().empty() && eatest::HaveProgram("ffmpeg");
}

// The decoder's pictures of a movie's frames, yuv420p one after the other.
eatest::Bytes DecodedPictures(const eatest::Bytes& movie)
{
    eatest::Bytes out;
    vp6::Decoder decoder;
    // Frames for which Decode reports no picture add nothing to the output.
    for (const eatest::Frame& f : eatest::MovieFrames(eatest::ReadEaChunks(movie, eatest::EaLayout::Padded))) {
        if (!vp6::HasPicture(decoder.Decode(f.Data)))
            continue;
        // Planes 0, 1 and 2 are appended in order, each row by row through View, so the bytes form
        // packed yuv420p as ffmpeg's rawvideo output does.
        for (int plane = 0; plane < 3; ++plane) {
            const vp6::PlaneView v = decoder.View(plane);
            for (int y = 0; y < v.Height; ++y)
                out.insert(out.end(), v.Row(y).begin(), v.Row(y).end());
        }
    }
    return out;
}

TEST(Vp6DecodeTool, WritesWhatFfmpegReadsAsTheMoviesPictures)
{
    if (!HaveReferences())
        GTEST_SKIP() << "needs ../shared/samples and ffmpeg";
    eatest::ScratchDir dir;
    const auto movie = eatest::SharedSamples() / "THX_logo.vp6";
    const auto run = eatest::Run(Tool(movie, eatest::Quote(dir / "out.y4m")));
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The tool reports its frame count on standard error; this sample has 150 frames.
    EXPECT_NE(run.Err.find("150 of 150 frames written"), std::string::npos) << run.Err;

    const auto probe = eatest::Run("ffprobe -v error -show_entries stream=width,height,pix_fmt,r_frame_rate -of csv=p=0 " +
                                   eatest::Quote(dir / "out.y4m"));
    // With csv=p=0 ffprobe prints only the values, in the order requested.
    EXPECT_EQ(probe.Out, "512,256,yuv420p,25/1\n");
    // passthrough keeps ffmpeg from duplicating or dropping frames, so the raw output can be
    // compared byte for byte.
    ASSERT_EQ(eatest::Run("ffmpeg -v error -i " + eatest::Quote(dir / "out.y4m") +
                          " -f rawvideo -pix_fmt yuv420p -fps_mode passthrough " + eatest::Quote(dir / "out.yuv"))
                  .ExitCode,
              0);
    EXPECT_TRUE(eatest::ReadFile(dir / "out.yuv") == DecodedPictures(eatest::ReadFile(movie)));

    // An output of "-" sends the Y4M to standard output, which the shell redirects into piped.y4m.
    const auto piped = eatest::Run(Tool(movie, "- > " + eatest::Quote(dir / "piped.y4m")));
    ASSERT_EQ(piped.ExitCode, 0) << piped.Err;
    EXPECT_TRUE(eatest::ReadFile(dir / "piped.y4m") == eatest::ReadFile(dir / "out.y4m"));
}

TEST(Vp6DecodeTool, ACutMovieKeepsItsWholeFramesAndFails)
{
    if (eatest::SharedSamples().empty())
        GTEST_SKIP() << "needs ../shared/samples";
    eatest::ScratchDir dir;
    eatest::Bytes movie = eatest::ReadFile(eatest::SharedSamples() / "blank.vp6");
    // Removing 10 bytes leaves the last chunk incomplete; the tool must still exit 1 and name the
    // problem.
    movie.resize(movie.size() - 10); // into the last frame
    eatest::WriteFile(dir / "cut.vp6", movie);
    const auto run = eatest::Run(Tool(dir / "cut.vp6", eatest::Quote(dir / "cut.y4m")));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("ends inside a chunk"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("24 of 24 frames written"), std::string::npos) << run.Err;
    const auto y4m = eatest::ReadFile(dir / "cut.y4m");
    const std::string header = "YUV4MPEG2 W640 H480 F819175:32767 Ip A1:1 C420jpeg\n";
    // Each frame is "FRAME\n" (6 bytes) plus 640*480*3/2 = 460800 picture bytes: 51 + 24 * 460806
    // = 11059395 bytes.
    EXPECT_EQ(y4m.size(), header.size() + 24 * (6 + 640 * 480 * 3 / 2));
}

TEST(Vp6DecodeTool, UsageAndFilesItCannotRead)
{
    eatest::ScratchDir dir;
    // With no arguments the tool exits with status 2.
    EXPECT_EQ(eatest::Run(eatest::Quote(kTool)).ExitCode, 2);
    const auto missing = eatest::Run(Tool(dir / "none.vp6", eatest::Quote(dir / "out.y4m")));
    EXPECT_EQ(missing.ExitCode, 1);
    // The error names the file that could not be read.
    EXPECT_NE(missing.Err.find("none.vp6"), std::string::npos) << missing.Err;
    // Six bytes of text, not a movie, must also fail with status 1.
    eatest::WriteFile(dir / "text.vp6", eatest::Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    const auto text = eatest::Run(Tool(dir / "text.vp6", eatest::Quote(dir / "out.y4m")));
    EXPECT_EQ(text.ExitCode, 1);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"text.vp6"})); // no output, no temporary file
}

} // namespace

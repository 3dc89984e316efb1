// Codec-23 streams built in code, through the spoolcat program: an intensity-stereo granule, a stream of more than two channels and a second stream header
// without an end between them.
#include "support/FrameBuilder.h"
#include "support/Mp3Repack.h"
#include "OutsideReference.h"
#include "support/ScratchDir.h"
#include "support/Files.h"
#include "support/EaStream.h"
#include "support/Command.h"
#include "support/RiffWalker.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using eatest::AppendChunk;

std::vector<std::uint8_t> Count(std::uint32_t n) { return {static_cast<std::uint8_t>(n), 0, 0, 0}; }

// A joint-stereo granule with intensity stereo (and middle/side) decodes like any other: here a
// silent one after three stamped granules, so the second chunk is silence.
TEST(Codec23Run, IntensityStereoGranuleDecodes)
{
    eatest::ScratchDir dir;
    auto frames = eatest::Stamped(2, 0, 3);
    frames.push_back(eatest::BuildFrame(0xC7, 1, std::vector<eatest::ChannelPart>(2))); // joint stereo, intensity, M/S
    std::vector<std::uint8_t> stream;
    AppendChunk(stream, "SCHl", eatest::BuildAudioHeader(false, 2, 44100, 576 * 4 - 1105));
    AppendChunk(stream, "SCCl", Count(2));
    AppendChunk(stream, "SCDl", eatest::BuildScdlPayload(576 * 3 - 1105, {frames[0], frames[1], frames[2]}));
    AppendChunk(stream, "SCDl", eatest::BuildScdlPayload(576, {frames[3]}));
    AppendChunk(stream, "SCEl", {});
    eatest::WriteFile("stream.asf", stream);

    const auto run = eatest::RunSpoolcat("stream.asf");
    EXPECT_TRUE(run.Out.ends_with("Processing... Done!\n")) << run.Out;
    std::vector<std::int16_t> expected;
    for (int k = 1105; k < 3 * 576; ++k)
        expected.insert(expected.end(), {static_cast<std::int16_t>(k), static_cast<std::int16_t>(-k)});
    expected.resize(expected.size() + 2 * 576, 0);
    EXPECT_EQ(eatest::WavSamples("stream.wav"), expected);
}

TEST(Codec23Run, MoreThanTwoChannelsLeaveTheAudioOut)
{
    eatest::ScratchDir dir;
    std::vector<std::uint8_t> movie;
    const eatest::Bytes key(50, 1), delta(51, 2);
    AppendChunk(movie, "MVhd", eatest::MovieHeader(64, 48, 2, 64, 25, 1));
    AppendChunk(movie, "SCHl", eatest::BuildAudioHeader(false, 3, 44100, 47));
    AppendChunk(movie, "SCCl", Count(1));
    AppendChunk(movie, "MV0K", key);
    AppendChunk(movie, "SCDl", eatest::BuildScdlPayload(47, eatest::Stamped(2, 0, 2)));
    AppendChunk(movie, "MV0F", delta);
    AppendChunk(movie, "SCEl", {});
    eatest::WriteFile("clip.vp6", movie);

    const auto run = eatest::RunSpoolcat("clip.vp6");
    EXPECT_TRUE(run.Out.ends_with("unsupp audio channels = 3\nProcessing... Done!\n")) << run.Out;
    const auto avi = eatest::ReadAvi("clip.avi");
    EXPECT_EQ(avi.frames, (std::vector<eatest::Bytes>{key, delta}));
    EXPECT_TRUE(avi.audio.empty());
}

// A second codec-23 header without an end before it starts a fresh decoder: the start delay
// comes again, and nothing of the first decoder's granules carries over.
TEST(Codec23Run, SecondHeaderWithoutEndStartsAFreshDecoder)
{
    eatest::ScratchDir dir;
    const auto header = eatest::BuildAudioHeader(false, 1, 44100, 94);
    std::vector<std::uint8_t> stream;
    AppendChunk(stream, "SCHl", header);
    AppendChunk(stream, "SCCl", Count(2));
    AppendChunk(stream, "SCDl", eatest::BuildScdlPayload(47, eatest::Stamped(1, 0, 2)));
    AppendChunk(stream, "SCHl", header);
    AppendChunk(stream, "SCDl", eatest::BuildScdlPayload(47, eatest::Stamped(1, 0, 2)));
    AppendChunk(stream, "SCEl", {});
    eatest::WriteFile("stream.asf", stream);

    const auto run = eatest::RunSpoolcat("stream.asf");
    EXPECT_TRUE(run.Out.ends_with("Processing... Done!\n")) << run.Out;
    auto expected = eatest::Ramp(1105, 47);
    const auto again = eatest::Ramp(1105, 47);
    expected.insert(expected.end(), again.begin(), again.end());
    EXPECT_EQ(eatest::WavSamples("stream.wav"), expected);
}

} // namespace

// The test tool that turns a codec-23 stream back into an MP3: an intact stream gives MPEG frames
// that mpg123 decodes to the stream's length; a damaged one fails, says why and writes nothing.
TEST(Codec23Run, EaToMp3RefusesDamagedStreams)
{
    eatest::ScratchDir dir;
    const auto frames = eatest::Stamped(2, 0, 6);
    const std::vector<std::uint8_t> stream = eatest::BuildEaStream(2, 44100, frames, {.granulesPerChunk = {2, 4}});
    const auto convert = [](const std::vector<std::uint8_t>& in) {
        eatest::WriteFile("in.asf", in);
        return eatest::Run(std::string(EA_TO_MP3_EXE) + " in.asf out.mp3");
    };
    auto r = convert(stream);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "6 granules, " + std::to_string(eatest::ReadFile("out.mp3").size()) + " bytes of MPEG audio\n");
    if (eatest::HaveProgram("mpg123")) {
        EXPECT_EQ(eatest::Mpg123Decode("out.mp3").size(), 6u * 576 * 2);
    }
    std::filesystem::remove("out.mp3");

    // The second SCDl's size set far past the end of the file.
    std::vector<std::uint8_t> hugeChunk = stream;
    std::size_t at = 0;
    for (int dataChunks = 0;; at += (eatest::LE32(hugeChunk, at + 4) + 1) / 2 * 2)
        if (eatest::FourCCAt(hugeChunk, at) == "SCDl" && ++dataChunks == 2)
            break;
    hugeChunk[at + 7] = 0xF0;
    std::vector<std::uint8_t> noFrames, eaxa;
    AppendChunk(noFrames, "SCHl", eatest::BuildAudioHeader(false, 2, 44100, 0));
    AppendChunk(noFrames, "SCCl", Count(0));
    AppendChunk(noFrames, "SCEl", {});
    AppendChunk(eaxa, "SCHl", eatest::BuildAudioHeader(false, 2, 44100, 576, 10));
    AppendChunk(eaxa, "SCDl", std::vector<std::uint8_t>(200, 0x11));
    const struct {
        const char* Name;
        std::vector<std::uint8_t> File;
        const char* Why;
    } cases[] = {
        {"cut inside a chunk", std::vector<std::uint8_t>(stream.begin(), stream.end() - 30), "is cut off or its size is damaged"},
        {"a chunk size past the end", hugeChunk, "is cut off or its size is damaged"},
        {"no EA chunks", {'h', 'e', 'l', 'l', 'o'}, "is cut off or its size is damaged"},
        {"empty", {}, "no audio stream header"},
        {"no frames", noFrames, "no codec-23 frames"},
        {"EA-XA", eaxa, "not a codec-23 stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        r = convert(c.File);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err.rfind("ea_to_mp3: in.asf: ", 0), 0u) << r.Err;
        EXPECT_NE(r.Err.find(c.Why), std::string::npos) << r.Err;
        EXPECT_EQ(dir.Names(), (std::set<std::string>{"in.asf"}));
    }
}

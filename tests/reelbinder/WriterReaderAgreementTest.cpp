// spoolcat's AVI writer and the movie builder's AVI reader agree: an EA movie built in code goes
// through spoolcat, and the reader finds in the AVI the movie header's values, every frame byte
// for byte and the key marks, whatever the frame sizes, the audio stream and the header values.
#include "AviReader.h"
#include "MuxFiles.h"
#include "riff/Avi.h"
#include "support/Command.h"
#include "support/EaMovie.h"
#include "support/EaStream.h"
#include "support/Files.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace eatest;

namespace {

struct AgreementCase {
    const char* Name;
    ea::MovieHeader Header; // CodecTag and FrameCount are filled in from the frames
    std::vector<std::size_t> FrameSizes;
    std::vector<bool> Keys;
    int AudioChannels; // 0: no audio stream
};

void PrintTo(const AgreementCase& c, std::ostream* os)
{
    *os << c.Name;
}

std::vector<Frame> Frames(const AgreementCase& c)
{
    std::vector<Frame> frames;
    for (std::size_t i = 0; i < c.FrameSizes.size(); ++i) {
        Bytes data(c.FrameSizes[i]);
        for (std::size_t b = 0; b < data.size(); ++b)
            data[b] = static_cast<std::uint8_t>(i * 31 + b * 7 + 1);
        frames.push_back({data, c.Keys[i]});
    }
    return frames;
}

// MVhd, with audio its SCHl and SCCl, then each frame followed by one SCDl, and SCEl.
Bytes Movie(const AgreementCase& c, const std::vector<Frame>& frames)
{
    const ea::MovieHeader& h = c.Header;
    Bytes movie = Chunk("MVhd", MovieHeader(h.FrameWidth, h.FrameHeight, static_cast<std::uint32_t>(frames.size()),
                                            h.MaxFrameSize, h.FrameRate, h.FrameScale));
    std::vector<Bytes> audio;
    if (c.AudioChannels > 0) {
        EaxaStreamOptions o;
        o.Channels = c.AudioChannels;
        o.SamplesPerChunk = 56;
        const std::vector<std::int16_t> pcm(56 * frames.size() * static_cast<std::size_t>(c.AudioChannels), 1200);
        audio = EncodeEaxaChunks(o, pcm);
        Append(movie, Chunk("SCHl", EaxaStreamHeader(o, static_cast<std::uint32_t>(56 * frames.size()))));
        Bytes count;
        AppendLE32(count, static_cast<std::uint32_t>(audio.size()));
        Append(movie, Chunk("SCCl", count));
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Append(movie, Chunk(frames[i].Key ? "MV0K" : "MV0F", frames[i].Data));
        if (i < audio.size())
            Append(movie, Chunk("SCDl", audio[i]));
    }
    if (c.AudioChannels > 0)
        Append(movie, Chunk("SCEl", {}));
    return movie;
}

ea::MovieHeader Header(std::uint16_t width, std::uint16_t height, std::uint32_t maxFrame, std::uint32_t rate,
                       std::uint32_t scale)
{
    ea::MovieHeader h;
    h.FrameWidth = width;
    h.FrameHeight = height;
    h.MaxFrameSize = maxFrame;
    h.FrameRate = rate;
    h.FrameScale = scale;
    return h;
}

const AgreementCase kCases[] = {
    {"VideoOnly", Header(320, 240, 52, 15, 1), {40, 18, 34, 52}, {true, false, false, true}, 0},
    {"MonoAudioOddFrames", Header(64, 48, 41, 30000, 1001), {41, 17, 1, 33, 9}, {true, false, true, false, false}, 1},
    {"StereoAudioEdgesAtTheirLimit", Header(0xFFFF, 0xFFFF, 0xFFFFFFFF, 25, 1), {7, 0, 12}, {false, true, true}, 2},
};

// After "RIFF" "AVI ", "LIST" "hdrl" and the "avih" head.
constexpr std::size_t kMainHeaderAt = 2 * ea::riff::ListHead::kBytes + ea::riff::ChunkHead::kBytes;

class WriterReaderAgreement : public testing::TestWithParam<AgreementCase> {};

TEST_P(WriterReaderAgreement, ReaderFindsWhatTheWriterWasGiven)
{
#ifndef SPOOLCAT
    GTEST_SKIP() << "spoolcat is not built";
#else
    const AgreementCase& c = GetParam();
    const std::vector<Frame> frames = Frames(c);
    ScratchDir dir;
    WriteFile(dir / "movie.vp6", Movie(c, frames));
    ASSERT_EQ(eatest::Run("cd " + Quote(dir.Path()) + " && " + Quote(SPOOLCAT) + " movie.vp6 >/dev/null").ExitCode, 0);

    ea::io::File avi = moviemux::OpenInput(dir / "movie.avi");
    const moviemux::AviLayout layout = moviemux::LocateAviLayout(avi);
    ea::MovieHeader expected = c.Header;
    expected.FrameCount = static_cast<std::uint32_t>(frames.size());
    const ea::MovieHeader& read = layout.Video.Header;
    EXPECT_EQ(ea::FourCCText(read.CodecTag).data(), std::string("vp60"));
    EXPECT_EQ(read.FrameWidth, expected.FrameWidth);
    EXPECT_EQ(read.FrameHeight, expected.FrameHeight);
    EXPECT_EQ(read.FrameCount, expected.FrameCount);
    EXPECT_EQ(read.MaxFrameSize, expected.MaxFrameSize);
    EXPECT_EQ(read.FrameRate, expected.FrameRate);
    EXPECT_EQ(read.FrameScale, expected.FrameScale);
    EXPECT_EQ(ea::FourCCText(layout.Video.FrameTag).data(), std::string("00dc"));
    EXPECT_FALSE(layout.OpenDmlIndex);
    // With audio the reader has the audio stream's header list and its "01wb" chunks to pass.
    const Bytes file = ReadFile(dir / "movie.avi");
    ASSERT_GE(file.size(), kMainHeaderAt + ea::riff::MainHeader::kBytes);
    const auto main = ea::riff::MainHeader::Load(std::span(file).subspan(kMainHeaderAt).first<ea::riff::MainHeader::kBytes>());
    EXPECT_EQ(main.Streams, c.AudioChannels > 0 ? 2u : 1u);

    std::vector<Frame> found;
    moviemux::MoviWalker walker(avi, layout);
    moviemux::KeyFrameIndex index(dir / "movie.avi", layout);
    std::uint32_t size = 0;
    while (walker.NextFrame(size) && found.size() <= frames.size()) {
        Bytes data(size);
        avi.ReadExact(data);
        found.push_back({data, index.NextFrameIsKey()});
    }
    EXPECT_EQ(found, frames);
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterReaderAgreement, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AgreementCase>& p) { return std::string(p.param.Name); });

} // namespace

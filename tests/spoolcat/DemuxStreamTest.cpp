// The decoding run over files built in code: chunk order into the AVI, the step back after a late
// count, outputs by stream kind, pad bytes, further streams, cut-off files, runs that must end,
// and failures that still leave finished files.
#include "driver/RunError.h"
#include "support/RiffWalker.h"
#include "driver/AVISaver.h"
#include "driver/DecodeFile.h"
#include "driver/DemuxStream.h"
#include "io/File.h"
#include "support/ScratchDir.h"
#include "support/Files.h"
#include "support/EaStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace spoolcat;
using eatest::Bytes;
using eatest::Chunk;
using eatest::FourCCAt;
using eatest::LE32;
using eatest::WavSamples;
using Pcm = std::vector<std::int16_t>;

namespace {

struct RunResult {
    bool Ok;
    std::string Out;
    std::string Err;
};

RunResult Decode(const std::string& name)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool ok = DecodeFile(name);
    const std::string err = testing::internal::GetCapturedStderr();
    return {ok, testing::internal::GetCapturedStdout(), err};
}

RunResult DecodeBytes(const std::string& name, const Bytes& file)
{
    eatest::WriteFile(name, file);
    return Decode(name);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        eatest::Append(all, p);
    return all;
}

Bytes Count(std::uint32_t n)
{
    Bytes b;
    eatest::AppendLE32(b, n);
    return b;
}

// The "movi" chunks of an AVI as (id, payload) pairs, and its index as (id, flags).
std::vector<std::pair<std::string, Bytes>> MoviChunks(const Bytes& avi)
{
    std::vector<std::pair<std::string, Bytes>> chunks;
    const auto movi = eatest::FindChunk(avi, 12, avi.size(), "LIST", "movi");
    if (!movi)
        return chunks;
    for (const eatest::RiffEntry& e : eatest::RiffChildren(avi, movi->Children(), movi->End()))
        chunks.emplace_back(e.Id, Bytes(avi.begin() + static_cast<std::ptrdiff_t>(e.Offset),
                                        avi.begin() + static_cast<std::ptrdiff_t>(e.Offset + e.Size)));
    return chunks;
}

std::vector<std::pair<std::string, std::uint32_t>> IndexFlags(const Bytes& avi)
{
    std::vector<std::pair<std::string, std::uint32_t>> flags;
    for (const ea::riff::IndexEntry& e : eatest::Idx1Entries(avi))
        flags.emplace_back(ea::FourCCText(e.ChunkId).data(), e.Flags);
    return flags;
}

std::uint32_t AviStreams(const Bytes& avi) { return LE32(avi, 56); }

Pcm Tone(std::size_t frames, int channels, double step)
{
    Pcm pcm(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(9000 * std::sin(step * static_cast<double>(i)));
    return pcm;
}

// A PT EA-XA header, stereo.
const Bytes kHeader = eatest::PtHeader({{0x82, 2, 1}, {0x84, 22050, 2}, {0x85, 56, 4}, {0xA0, 10, 1}});
const Bytes kMovie = eatest::MovieHeader(64, 48, 2, 100, 15, 1);
const Bytes kKey{0x11, 0x22, 0x33}, kDelta{0x44, 0x55, 0x66, 0x77};

// Two stereo EA-XA chunks of 28 samples, and what they decode to.
struct Audio {
    std::vector<Bytes> Chunks;
    Pcm Decoded;
};
Audio TwoChunks()
{
    eatest::EaxaStreamOptions o;
    o.Channels = 2;
    o.SamplesPerChunk = 28;
    const Pcm tone = Tone(56, 2, 0.05);
    return {eatest::EncodeEaxaChunks(o, tone), eatest::EaxaExpectedPcm(o, tone)};
}

Bytes Samples(const Pcm& pcm, std::size_t first, std::size_t count)
{
    Bytes b;
    for (std::size_t i = first; i < first + count; ++i)
        b.push_back(static_cast<std::uint8_t>(pcm[i])), b.push_back(static_cast<std::uint8_t>(pcm[i] >> 8));
    return b;
}

} // namespace

TEST(DemuxStream, MovieChunksReachTheAviInOrder)
{
    const Audio a = TwoChunks();
    const Bytes sDl0 = Chunk("SCDl", a.Chunks[0]), sDl1 = Chunk("SCDl", a.Chunks[1]);
    const Bytes kf = Chunk("MV0K", kKey), df = Chunk("MV0F", kDelta), cnt = Chunk("SCCl", Count(2));
    struct Case {
        const char* name;
        Bytes file;
        bool secondAudio;
    };
    const Case cases[] = {
        {"count first", Join({Chunk("MVhd", kMovie), Chunk("SCHl", kHeader), cnt, kf, sDl0, df, sDl1, Chunk("SCEl", {})}), true},
        // The movie builder's order: the count after the first frame sends the loop back to it.
        {"count late", Join({Chunk("MVhd", kMovie), Chunk("SCHl", kHeader), kf, cnt, sDl0, df, sDl1, Chunk("SCEl", {})}), true},
        {"count late, a frame after the end",
         Join({Chunk("MVhd", kMovie), Chunk("SCHl", kHeader), kf, cnt, sDl0, Chunk("SCEl", {}), df}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eatest::ScratchDir dir;
        const RunResult r = DecodeBytes("intro.vp6", c.file);
        EXPECT_TRUE(r.Ok);
        EXPECT_EQ(r.Out, "Processing... Done!\n");
        const Bytes avi = eatest::ReadFile("intro.avi");
        EXPECT_EQ(AviStreams(avi), 2u);
        const auto chunks = MoviChunks(avi);
        std::vector<std::pair<std::string, Bytes>> expected{{"00dc", kKey}, {"01wb", Samples(a.Decoded, 0, 56)}, {"00dc", kDelta}};
        std::vector<std::pair<std::string, std::uint32_t>> flags{{"00dc", 16}, {"01wb", 16}, {"00dc", 0}};
        if (c.secondAudio) {
            expected.emplace_back("01wb", Samples(a.Decoded, 56, 56));
            flags.emplace_back("01wb", 16);
        }
        EXPECT_EQ(chunks, expected);
        EXPECT_EQ(IndexFlags(avi), flags);
    }
}

TEST(DemuxStream, WhatEachKindOfStreamWrites)
{
    const Audio a = TwoChunks();
    const Bytes frames = Join({Chunk("MV0K", kKey), Chunk("MV0F", kDelta)});
    const Bytes codec7 = eatest::PtHeader({{0xA0, 7, 1}});
    struct Case {
        const char* name;
        Bytes file;
        const char* out;
        std::uint32_t aviStreams; // 0: no AVI
        std::size_t videoChunks, audioChunks, wavSamples;
    };
    const Case cases[] = {
        {"movie without audio", Join({Chunk("MVhd", kMovie), frames}), "Processing... Done!\n", 1, 2, 0, 0},
        {"codec 7", Join({Chunk("MVhd", kMovie), Chunk("SCHl", codec7), Chunk("SCCl", Count(2)), frames,
                          Chunk("SCDl", a.Chunks[0]), Chunk("SCEl", {})}),
         "unsupp audio type = 7\nProcessing... Done!\n", 1, 2, 0, 0},
        // The decoder goes at SCEl: a codec-23 chunk after it adds nothing (these bytes would
        // make a decoder fail).
        {"codec 23 chunk after SCEl",
         Join({Chunk("MVhd", kMovie), Chunk("SCHl", eatest::PtHeader({{0xA0, 23, 1}})), Chunk("SCCl", Count(1)),
               frames, Chunk("SCEl", {}), Chunk("SCDl", Bytes(40, 1))}),
         "Processing... Done!\n", 2, 2, 0, 0},
        {"audio stream", Join({Chunk("SCHl", kHeader), Chunk("SCCl", Count(2)), Chunk("SCDl", a.Chunks[0]),
                               Chunk("SCDl", a.Chunks[1]), Chunk("SCEl", {})}),
         "Processing... Done!\n", 0, 0, 0, 112},
        // Without a count, the audio chunks met before SCEl are the count: they are written with
        // the frames held back for them, in a movie and in an audio stream alike.
        {"no count", Join({Chunk("MVhd", kMovie), Chunk("SCHl", kHeader), Chunk("MV0K", kKey), Chunk("SCDl", a.Chunks[0]),
                           Chunk("SCEl", {}), Chunk("MV0F", kDelta)}),
         "Processing... Done!\n", 2, 2, 1, 0},
        {"audio without count", Join({Chunk("SCHl", kHeader), Chunk("SCDl", a.Chunks[0]), Chunk("SCEl", {})}),
         "Processing... Done!\n", 0, 0, 0, 56},
        // No audio chunk before SCEl: the audio stays out, the frames held back are not lost.
        {"no count, no audio chunk", Join({Chunk("MVhd", kMovie), Chunk("SCHl", kHeader), Chunk("MV0K", kKey),
                                           Chunk("SCEl", {}), Chunk("MV0F", kDelta), Chunk("SCDl", a.Chunks[0])}),
         "Processing... Done!\n", 1, 2, 0, 0},
        {"audio without count or chunk: nothing", Join({Chunk("SCHl", kHeader), Chunk("SCEl", {}), Chunk("SCDl", a.Chunks[0])}),
         "", 0, 0, 0, 0},
        {"undecodable audio alone: nothing, said once",
         Join({Chunk("SCHl", codec7), Chunk("SCCl", Count(3)), Chunk("SCDl", a.Chunks[0]), Chunk("SCDl", a.Chunks[0]),
               Chunk("SCDl", a.Chunks[1])}),
         "unsupp audio type = 7\n", 0, 0, 0, 0},
        // Audio whose header comes after the AVI was opened has no stream there to go to.
        {"header after the first frame", Join({Chunk("MVhd", kMovie), Chunk("MV0K", kKey), Chunk("SCHl", kHeader),
                                               Chunk("SCCl", Count(1)), Chunk("SCDl", a.Chunks[0]), Chunk("MV0F", kDelta)}),
         "Processing... Done!\n", 1, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eatest::ScratchDir dir;
        const RunResult r = DecodeBytes("clip.vp6", c.file);
        EXPECT_TRUE(r.Ok);
        EXPECT_EQ(r.Out, c.out);
        EXPECT_EQ(std::filesystem::exists("clip.avi"), c.aviStreams != 0);
        EXPECT_EQ(std::filesystem::exists("clip.wav"), c.wavSamples != 0);
        if (c.aviStreams != 0) {
            const Bytes avi = eatest::ReadFile("clip.avi");
            EXPECT_EQ(AviStreams(avi), c.aviStreams);
            std::size_t video = 0, audio = 0;
            for (const auto& [id, payload] : MoviChunks(avi))
                (id == "00dc" ? video : audio) += 1;
            EXPECT_EQ(video, c.videoChunks);
            EXPECT_EQ(audio, c.audioChunks);
        }
        if (c.wavSamples != 0) {
            EXPECT_EQ(WavSamples(eatest::ReadFile("clip.wav")),
                      Pcm(a.Decoded.begin(), a.Decoded.begin() + static_cast<std::ptrdiff_t>(c.wavSamples)));
        }
    }
}

TEST(DemuxStream, PadBytes)
{
    // An odd frame with its 0 pad, and one written without a pad, as the movie builder does.
    for (const bool pad : {true, false}) {
        SCOPED_TRACE(pad ? "padded" : "unpadded");
        eatest::ScratchDir dir;
        const Bytes file = Join({Chunk("MVhd", kMovie), Chunk("MV0K", kKey, pad), Chunk("MV0F", kDelta, pad), Chunk("MV0F", kKey, pad)});
        EXPECT_TRUE(DecodeBytes("pad.vp6", file).Ok);
        const auto chunks = MoviChunks(eatest::ReadFile("pad.avi"));
        EXPECT_EQ(chunks, (std::vector<std::pair<std::string, Bytes>>{{"00dc", kKey}, {"00dc", kDelta}, {"00dc", kKey}}));
    }
}

TEST(DemuxStream, FurtherStreamsAndTheirNames)
{
    const Bytes movie = Join({Chunk("MVhd", kMovie), Chunk("MV0K", kKey)});
    eatest::ScratchDir dir;
    std::filesystem::create_directory("in");
    const RunResult r = DecodeBytes("in/a.b.vp6", Join({movie, Bytes(7, 0), movie, Bytes(4, 0), movie, Bytes(3, 0)}));
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Out, "Processing... Done!\nProcessing... Done!\nProcessing... Done!\n");
    for (const char* name : {"a.b.avi", "a.b_1.avi", "a.b_2.avi"})
        EXPECT_EQ(MoviChunks(eatest::ReadFile(name)).size(), 1u) << name;
    EXPECT_FALSE(std::filesystem::exists("a.b_3.avi"));
    EXPECT_FALSE(std::filesystem::exists("in/a.b.avi"));

    // However few zero bytes stand between two streams, the second is found; without any, the
    // two are one stream.
    for (const std::size_t gap : {0u, 1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(std::to_string(gap) + " zero bytes");
        eatest::ScratchDir inner;
        const RunResult two = DecodeBytes("g.vp6", Join({movie, Bytes(gap, 0), movie}));
        EXPECT_TRUE(two.Ok);
        EXPECT_EQ(MoviChunks(eatest::ReadFile("g.avi")).size(), gap == 0 ? 2u : 1u);
        EXPECT_EQ(std::filesystem::exists("g_1.avi"), gap != 0);
    }

    // The returned positions themselves.
    TAVISaver first;
    first.BaseName = "p";
    testing::internal::CaptureStdout();
    EXPECT_EQ(DemuxStream(first, 0, "in/a.b.vp6"), static_cast<std::int64_t>(movie.size() + 7));
    TAVISaver last;
    last.BaseName = "q";
    EXPECT_EQ(DemuxStream(last, static_cast<std::int64_t>(3 * movie.size() + 11), "in/a.b.vp6"), 0);
    testing::internal::GetCapturedStdout();
}

TEST(DemuxStream, EachStreamHeaderStartsItsOwnHistoryAndByteOrder)
{
    // A GSTR stream, then a PT stream in the same file, then two PT streams run together in one
    // stream: each must decode as if it were alone.
    eatest::EaxaStreamOptions gstr, pt;
    gstr.Channels = pt.Channels = 1;
    gstr.Gstr = true;
    gstr.Revision = 3;
    gstr.SamplesPerChunk = pt.SamplesPerChunk = 200;
    const Pcm x = Tone(600, 1, 0.02), y = Tone(500, 1, 0.3);
    const Pcm yAlone = eatest::EaxaExpectedPcm(pt, y);
    eatest::ScratchDir dir;
    const Bytes file = Join({eatest::EaxaStream(gstr, x), Bytes(4, 0), eatest::EaxaStream(pt, y), Bytes(4, 0),
                             eatest::EaxaStream(pt, y), eatest::EaxaStream(pt, y)});
    EXPECT_TRUE(DecodeBytes("mix.asf", file).Ok);
    EXPECT_EQ(WavSamples(eatest::ReadFile("mix.wav")), eatest::EaxaExpectedPcm(gstr, x));
    EXPECT_EQ(WavSamples(eatest::ReadFile("mix_1.wav")), yAlone);
    Pcm twice = yAlone;
    twice.insert(twice.end(), yAlone.begin(), yAlone.end());
    EXPECT_EQ(WavSamples(eatest::ReadFile("mix_2.wav")), twice);
}

TEST(DemuxStream, DamagedFilesEndCleanly)
{
    const Bytes movie = Join({Chunk("MVhd", kMovie), Chunk("MV0K", kKey)});
    const Bytes whole = Join({movie, Chunk("MV0F", kDelta)});
    const Bytes cutPayload(whole.begin(), whole.end() - 1);
    Bytes badCount = Count(0xFFFFFFFF);
    const Bytes shortHeader(kMovie.begin(), kMovie.begin() + 20); // no FrameScale: it reads as 0
    struct Case {
        const char* name;
        Bytes file;
        std::size_t frames;
        std::string extraFile;
        bool cut = false; // the file ends inside a chunk: told, and the run fails
        bool damagedHeader = false; // told, and the run fails
    };
    const Case cases[] = {
        {"head cut off", Join({movie, Bytes{'M', 'V', '0'}}), 1, "", true},
        {"payload cut off", cutPayload, 1, "", true},
        {"zero bytes short of a head at the end", Join({movie, Bytes(5, 0)}), 1, ""},
        // No count ever comes: the frames held back for it go out after the end of the audio.
        {"count of -1, late", Join({Chunk("MVhd", kMovie), Chunk("SCHl", kHeader), Chunk("MV0K", kKey),
                                    Chunk("SCCl", badCount), Chunk("MV0F", kDelta), Chunk("SCCl", badCount), Chunk("SCEl", {}),
                                    Chunk("MV0F", kDelta)}),
         3, ""},
        {"short movie header", Join({Chunk("MVhd", shortHeader), Chunk("MV0K", kKey)}), 1, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eatest::ScratchDir dir;
        const RunResult r = DecodeBytes("t.vp6", c.file);
        EXPECT_EQ(r.Ok, !c.cut && !c.damagedHeader) << r.Err;
        EXPECT_EQ(r.Err.find("the movie header gives a frame rate of 15/0") != std::string::npos, c.damagedHeader) << r.Err;
        EXPECT_EQ(r.Err.find("spoolcat: warning: 't.vp6' ends inside a chunk") != std::string::npos, c.cut) << r.Err;
        EXPECT_EQ(r.Out.substr(0, 19), "Processing... Done!");
        const Bytes avi = eatest::ReadFile("t.avi");
        EXPECT_EQ(LE32(avi, 4), avi.size() - 8);
        EXPECT_EQ(MoviChunks(avi).size(), c.frames);
        if (!c.extraFile.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.extraFile)) << "a stream of nothing but a bad head";
        }
    }
}

// A chunk size below the chunk's own head or past the end of the file ends the stream as a file cut
// inside a chunk does: what was decoded is kept, the run says so and fails. Also when the chunk comes
// before any output was opened (then there is no file, but there is the warning).
TEST(DemuxStream, DamagedChunkSizesAreACut)
{
    const Bytes movie = Join({Chunk("MVhd", kMovie), Chunk("MV0K", kKey)});
    const auto sized = [](const char* id, std::uint32_t size, const Bytes& payload) {
        Bytes chunk = Chunk(id, payload);
        for (int i = 0; i < 4; ++i)
            chunk[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
        return chunk;
    };
    const Audio audio = TwoChunks();
    struct Case {
        const char* Name;
        Bytes File;
        int Frames; // in t.avi; -1: no t.avi
        std::string Warnings;
    };
    const Case cases[] = {
        {"frame past the end", Join({movie, sized("MV0F", 0xF0000000, kDelta), Chunk("MV0F", kDelta)}), 1,
         "'t.vp6' ends inside a chunk after 1 of 2 frames\n"},
        {"first frame past the end", Join({Chunk("MVhd", kMovie), sized("MV0K", 0xF0000000, kKey), Chunk("MV0F", kDelta)}),
         -1, "'t.vp6' ends inside a chunk after 0 of 2 frames\n"},
        {"count past the end", Join({Chunk("MVhd", kMovie), Chunk("SCHl", kHeader), Chunk("MV0K", kKey),
                                     sized("SCCl", 0xF0000000, Count(2)), Chunk("SCDl", audio.Chunks[0])}),
         -1, "'t.vp6' ends inside a chunk after 0 of 2 frames\n"},
        {"count below its head", Join({Chunk("MVhd", kMovie), Chunk("SCHl", kHeader), sized("SCCl", 4, Count(2)),
                                       Chunk("MV0K", kKey), Chunk("SCDl", audio.Chunks[0])}),
         -1, "'t.vp6' ends inside a chunk after 0 of 2 frames\n"},
        {"unknown chunk below its head", Join({movie, Bytes{'X', 'Y', 'Z', 'W', 0xFF, 0xFF, 0xFF, 0xFF}, movie}), 1,
         "'t.vp6' ends inside a chunk after 1 of 2 frames\n"},
        // The first stream ends cleanly, short of a frame; the second is nothing but a damaged head.
        {"below its head after zero bytes", Join({movie, Bytes(5, 0), Bytes{'M', 'V', '0', 'F', 4, 0, 0, 0}}), 1,
         "'t.vp6' ends after 1 of 2 frames\nspoolcat: warning: stream 2 of 't.vp6' ends inside a chunk\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        eatest::ScratchDir dir;
        const RunResult r = DecodeBytes("t.vp6", c.File);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Err, "spoolcat: warning: " + c.Warnings);
        EXPECT_EQ(std::filesystem::exists("t.avi"), c.Frames >= 0);
        if (c.Frames >= 0) {
            EXPECT_EQ(MoviChunks(eatest::ReadFile("t.avi")).size(), static_cast<std::size_t>(c.Frames));
        }
        EXPECT_FALSE(std::filesystem::exists("t_1.avi"));
    }
}

TEST(DemuxStream, FailureFinishesTheOutputSoFar)
{
    // The output reaches its size limit in the middle of the movie: the run fails, and the AVI is
    // still finished over the frames that went in.
    eatest::ScratchDir dir;
    Bytes file = Chunk("MVhd", kMovie);
    for (int i = 0; i < 50; ++i)
        eatest::Append(file, Chunk(i == 0 ? "MV0K" : "MV0F", Bytes(30, static_cast<std::uint8_t>(i))));
    eatest::WriteFile("big.vp6", file);
    TAVISaver s;
    s.BaseName = "big";
    s.OutputLimit = 1000;
    testing::internal::CaptureStdout();
    EXPECT_THROW(DemuxStream(s, 0, "big.vp6"), RunError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Processing...");
    const Bytes avi = eatest::ReadFile("big.avi");
    EXPECT_EQ(LE32(avi, 4), avi.size() - 8);
    const auto chunks = MoviChunks(avi);
    EXPECT_GT(chunks.size(), 5u);
    EXPECT_EQ(IndexFlags(avi).size(), chunks.size());
}

// Every output is written under a temporary name and appears at its own name only when it is
// finished. One that cannot be finished (the disk is full) goes, and a file of its name from
// before stays as it was; so does one whose stream failed before a frame was written. A stream
// that fails later keeps what it wrote, finished.
TEST(DemuxStream, OutputsAppearWholeOrNotAtAll)
{
    struct FullDiskFrom {
        explicit FullDiskFrom(int n) { ea::io::FailWritesFrom(n); }
        ~FullDiskFrom() { ea::io::FailWritesFrom(0); }
    };
    // Three frames of 600 KiB: the file is written out in 1 MiB blocks, the headers first.
    Bytes file = Chunk("MVhd", kMovie);
    for (int i = 0; i < 3; ++i)
        eatest::Append(file, Chunk(i == 0 ? "MV0K" : "MV0F", Bytes(600 << 10, static_cast<std::uint8_t>(i + 1))));
    const Bytes old{'o', 'l', 'd'};
    struct Case {
        const char* Name;
        int FullFrom;              // the write that finds the disk full; 0: never
        std::int64_t Limit;        // the output's size limit
        bool OldFile;              // a clip.avi there before
        std::size_t FramesKept;    // 0: no new clip.avi
        const char* Why;
    };
    const Case cases[] = {
        {"full at the headers", 1, kMaxOutputBytes, true, 0, "cannot write 'clip.avi': No space left on device"},
        {"full at the headers, nothing before", 1, kMaxOutputBytes, false, 0, "No space left on device"},
        {"full in the middle", 2, kMaxOutputBytes, true, 0, "cannot write 'clip.avi': No space left on device"},
        {"full as it closes", 3, kMaxOutputBytes, false, 0, "No space left on device"},
        {"size limit before the first frame", 0, 500 << 10, true, 0, "size limit"},
        {"size limit after two frames", 0, 1400 << 10, true, 2, "size limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        eatest::ScratchDir dir;
        eatest::WriteFile("clip.vp6", file);
        if (c.OldFile)
            eatest::WriteFile("clip.avi", old);
        TAVISaver s;
        s.BaseName = "clip";
        s.OutputLimit = c.Limit;
        testing::internal::CaptureStdout();
        try {
            const FullDiskFrom fullDisk(c.FullFrom);
            DemuxStream(s, 0, "clip.vp6");
            ADD_FAILURE() << "no failure";
        } catch (const RunError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Why), std::string::npos) << e.what();
        }
        testing::internal::GetCapturedStdout();
        std::set<std::string> files{"clip.vp6"};
        if (c.OldFile || c.FramesKept > 0)
            files.insert("clip.avi");
        EXPECT_EQ(dir.Names(), files) << "no temporary file is left";
        if (c.FramesKept > 0) {
            const Bytes avi = eatest::ReadFile("clip.avi");
            EXPECT_EQ(LE32(avi, 4), avi.size() - 8);
            EXPECT_EQ(MoviChunks(avi).size(), c.FramesKept);
            EXPECT_EQ(LE32(avi, 48), c.FramesKept) << "the header counts the frames there";
        } else if (c.OldFile) {
            EXPECT_EQ(eatest::ReadFile("clip.avi"), old);
        }
    }
}

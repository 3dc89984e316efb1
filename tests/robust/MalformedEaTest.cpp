// spoolcat over damaged EA files: every valid fixture cut at each chunk boundary and inside each
// chunk, chunk sizes replaced, counts and offsets in the wrong byte order or huge, headers without
// their end byte. Each case says what the run leaves: console, exit status and output files.
#include "support/EaStream.h"
#include "support/FrameBuilder.h"
#include "support/RiffWalker.h"
#include "driver/DecodeFile.h"
#include "support/ValidFixtures.h"
#include "support/ScratchDir.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

using eatest::Bytes;
using eatest::EaFixture;
using eatest::EaPart;
using eatest::WavSamples;
using Pcm = std::vector<std::int16_t>;
using Entries = std::vector<std::pair<std::string, Bytes>>;

namespace {

constexpr const char* kFailureLine = "UhOh. Something went wrong. I give up.\n";

// What a run must leave.
struct Expected {
    bool Ok = true;
    std::string Out;
    std::string ErrPart; // a part of standard error; empty: nothing there
    bool Avi = false;
    bool Wav = false;
    std::uint32_t AviStreams = 0;
    Entries Movi;                    // the AVI's "movi" chunks
    std::vector<std::uint32_t> Keys; // the index flags of those chunks
    Pcm Samples;                     // the WAV's
    int SampleRate = 0;
    std::uint32_t FramesPerSecond = 0; // the AVI's rate and scale as rate / 1; 0: not checked
};

Bytes PcmBytes(const Pcm& pcm)
{
    Bytes b;
    for (std::int16_t v : pcm)
        b.push_back(static_cast<std::uint8_t>(v)), b.push_back(static_cast<std::uint8_t>(v >> 8));
    return b;
}

// What the first `count` chunks of a fixture give on their own; with `cut`, the file ends inside
// the next one. Frames and audio blocks go out in file order once the audio chunk count is known
// (at once when the stream has no decodable audio); the output opens at the first of them. The
// count is the SCCl's, or at SCEl the audio blocks met before it. A stream that ends with fewer
// frames (or, when they are all there, audio blocks) than announced is told on standard error; one
// cut inside a chunk is told too, and fails. A file without a whole chunk holds no EA stream,
// unless the cut or damaged chunk has its whole head: then the stream is one cut inside a chunk.
Expected FromParts(const EaFixture& f, std::size_t count, bool cut = false, bool wholeHead = false)
{
    Expected e;
    if (count == 0) {
        e.Ok = false;
        e.ErrPart = cut && wholeHead ? "spoolcat: warning: 'clip.vp6' ends inside a chunk\n"
                                     : "spoolcat: no EA stream found in 'clip.vp6'\n";
        return e;
    }
    bool hasVideo = false;
    bool audioOn = false;
    std::int64_t framesAnnounced = 0;
    std::int64_t audioAnnounced = -1;
    std::int64_t blocksMet = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const EaPart& p = f.Parts[i];
        if (p.Id == "SCHl") {
            e.Out = f.HeaderLine;
            audioOn = f.DecodableAudio;
        } else if (p.Id == "MVhd") {
            hasVideo = true;
            framesAnnounced = std::max(static_cast<std::int32_t>(eatest::LE32(p.Chunk, 16)), 0);
        } else if (p.Id == "SCCl" && audioAnnounced == -1) {
            const std::uint32_t n = eatest::LE32(p.Chunk, 8);
            audioAnnounced = static_cast<std::int32_t>(f.BigEndian ? ea::ByteSwap32(n) : n);
        } else if (p.Id == "SCDl" && audioAnnounced == -1) {
            ++blocksMet;
        } else if (p.Id == "SCEl" && audioAnnounced == -1) {
            audioAnnounced = blocksMet;
            audioOn = audioOn && blocksMet > 0;
        }
    }
    const bool counted = !audioOn || audioAnnounced != -1;
    std::int64_t framesOut = 0;
    std::int64_t audioOut = 0;
    for (std::size_t i = 0; i < count && counted; ++i) {
        const EaPart& p = f.Parts[i];
        const bool frame = p.Id == "MV0K" || p.Id == "MV0F";
        if (!frame && (p.Id != "SCDl" || (!f.Movie && !audioOn)))
            continue;
        (f.Movie ? e.Avi : e.Wav) = true;
        if (f.Movie && frame) {
            e.Movi.emplace_back("00dc", p.Frame);
            e.Keys.push_back(p.Key ? 16u : 0u);
            ++framesOut;
        } else if (f.Movie && audioOn) {
            e.Movi.emplace_back("01wb", PcmBytes(p.Pcm));
            e.Keys.push_back(16u);
            ++audioOut;
        } else if (!f.Movie) {
            e.Samples.insert(e.Samples.end(), p.Pcm.begin(), p.Pcm.end());
            ++audioOut;
        }
    }
    if (e.Avi || e.Wav)
        e.Out += "Processing... Done!\n";
    e.AviStreams = f.DecodableAudio ? 2 : 1;
    e.SampleRate = f.SampleRate;

    std::string missing;
    if (hasVideo && (framesOut < framesAnnounced || (cut && framesAnnounced > 0)))
        missing = std::to_string(framesOut) + " of " + std::to_string(framesAnnounced) + " frames";
    else if (audioOn && audioOut < audioAnnounced)
        missing = std::to_string(audioOut) + " of " + std::to_string(audioAnnounced) + " audio chunks";
    const std::string warning = "spoolcat: warning: 'clip.vp6' ends ";
    if (cut)
        e.ErrPart = warning + "inside a chunk" + (missing.empty() ? "" : " after " + missing) + "\n";
    else if (!missing.empty())
        e.ErrPart = warning + "after " + missing + "\n";
    e.Ok = !cut;
    return e;
}

// What a run left.
struct Outcome {
    bool Ok = false;
    std::string Out;
    std::string Err;
    std::set<std::string> Files;
    std::optional<Bytes> Avi;
    std::optional<Bytes> Wav;
};

Outcome Decode(const Bytes& file)
{
    eatest::ScratchDir dir;
    eatest::WriteFile("clip.vp6", file);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome o;
    o.Ok = spoolcat::DecodeFile("clip.vp6");
    o.Err = testing::internal::GetCapturedStderr();
    o.Out = testing::internal::GetCapturedStdout();
    for (const auto& entry : std::filesystem::directory_iterator("."))
        o.Files.insert(entry.path().filename().string());
    if (o.Files.contains("clip.avi"))
        o.Avi = eatest::ReadFile("clip.avi");
    if (o.Files.contains("clip.wav"))
        o.Wav = eatest::ReadFile("clip.wav");
    return o;
}

Entries MoviChunks(const Bytes& avi)
{
    Entries chunks;
    if (const auto movi = eatest::FindChunk(avi, 12, avi.size(), "LIST", "movi"))
        for (const eatest::RiffEntry& e : eatest::RiffChildren(avi, movi->Children(), movi->End()))
            chunks.emplace_back(e.Id, Bytes(avi.begin() + static_cast<std::ptrdiff_t>(e.Offset),
                                            avi.begin() + static_cast<std::ptrdiff_t>(e.Offset + e.Size)));
    return chunks;
}

std::vector<std::uint32_t> IndexFlags(const Bytes& avi)
{
    std::vector<std::uint32_t> flags;
    for (const ea::riff::IndexEntry& e : eatest::Idx1Entries(avi))
        flags.push_back(e.Flags);
    return flags;
}

// A RIFF file whose outer size covers exactly the file: finished, nothing cut off.
void ExpectFinished(const Bytes& riff)
{
    ASSERT_GE(riff.size(), 12u);
    EXPECT_EQ(eatest::FourCCAt(riff, 0), "RIFF");
    EXPECT_EQ(eatest::LE32(riff, 4), riff.size() - 8);
}

void ExpectOutcome(const Outcome& o, const Expected& e)
{
    EXPECT_EQ(o.Ok, e.Ok);
    EXPECT_EQ(o.Out, e.Out);
    if (e.ErrPart.empty()) {
        EXPECT_EQ(o.Err, "");
    } else {
        EXPECT_NE(o.Err.find(e.ErrPart), std::string::npos) << o.Err << "but not\n" << e.ErrPart;
    }
    std::set<std::string> files{"clip.vp6"};
    if (e.Avi)
        files.insert("clip.avi");
    if (e.Wav)
        files.insert("clip.wav");
    EXPECT_EQ(o.Files, files);
    if (e.Avi && o.Avi) {
        ExpectFinished(*o.Avi);
        EXPECT_EQ(eatest::LE32(*o.Avi, 56), e.AviStreams);
        EXPECT_EQ(MoviChunks(*o.Avi), e.Movi);
        EXPECT_EQ(IndexFlags(*o.Avi), e.Keys);
        if (e.FramesPerSecond != 0) {
            EXPECT_EQ(eatest::LE32(*o.Avi, 32), 1000000 / e.FramesPerSecond); // dwMicroSecPerFrame
            EXPECT_EQ(eatest::LE32(*o.Avi, 128), 1u);                         // dwScale
            EXPECT_EQ(eatest::LE32(*o.Avi, 132), e.FramesPerSecond);          // dwRate
        }
    }
    if (e.Wav && o.Wav) {
        ExpectFinished(*o.Wav);
        EXPECT_EQ(eatest::LE32(*o.Wav, 24), static_cast<std::uint32_t>(e.SampleRate));
        EXPECT_EQ(WavSamples(*o.Wav), e.Samples);
    }
}

// The payload length of a fixture chunk (its size field less the head).
std::size_t PayloadLength(const EaPart& p) { return eatest::LE32(p.Chunk, 4) - 8; }

void SetLE32(Bytes& b, std::size_t at, std::uint32_t v) { ea::StoreLE32(b.data() + at, v); }

EaFixture Fixture(const std::string& name)
{
    for (EaFixture& f : eatest::EaFixtures())
        if (f.Name == name)
            return f;
    throw std::invalid_argument("no fixture " + name);
}

EaPart& LastPart(EaFixture& f, const std::string& id)
{
    const auto it = std::find_if(f.Parts.rbegin(), f.Parts.rend(), [&](const EaPart& p) { return p.Id == id; });
    if (it == f.Parts.rend())
        throw std::invalid_argument(f.Name + " has no " + id);
    return *it;
}

} // namespace

TEST(MalformedEa, CutAtEveryChunkBoundaryAndInside)
{
    // A head or payload cut off by the end of the file ends the stream as if the file ended
    // before that chunk; a missing pad byte after the last chunk loses nothing.
    for (const EaFixture& f : eatest::EaFixtures()) {
        const Bytes file = f.File();
        const std::vector<std::size_t> at = f.Boundaries();
        for (std::size_t i = 0; i <= f.Parts.size(); ++i) {
            std::vector<std::size_t> cuts{at[i]};
            if (i < f.Parts.size())
                for (std::size_t d : {1u, 4u, 8u, 9u})
                    if (d < f.Parts[i].Chunk.size())
                        cuts.push_back(at[i] + d);
            if (i < f.Parts.size() && f.Parts[i].Chunk.size() > 10)
                cuts.push_back(at[i + 1] - 1);
            for (std::size_t cut : cuts) {
                SCOPED_TRACE(f.Name + " cut at " + std::to_string(cut) + " of " + std::to_string(file.size()));
                const bool onlyPadLost = i < f.Parts.size() && cut - at[i] >= 8 + PayloadLength(f.Parts[i]);
                ExpectOutcome(Decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut))),
                              FromParts(f, onlyPadLost ? i + 1 : i, cut != at[i] && !onlyPadLost,
                                        i < f.Parts.size() && cut - at[i] >= 8));
            }
        }
    }
}

TEST(MalformedEa, ChunkSizes)
{
    // A size below 8 (0x80000000 and up among them) or a payload longer than the file: the chunk
    // cannot be read, and the stream ends as one cut inside it does, without a further stream.
    const std::uint32_t endingSizes[] = {0, 7, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu};
    // Sizes that fit make the next head come from inside the chunk: the run still ends cleanly
    // and the chunks before stay in the output as they were.
    const std::uint32_t fittingSizes[] = {8, 9};
    for (const EaFixture& f : eatest::EaFixtures()) {
        const std::vector<std::size_t> at = f.Boundaries();
        for (std::size_t k = 0; k < f.Parts.size(); ++k) {
            const Expected before = FromParts(f, k);
            for (std::uint32_t size : endingSizes) {
                SCOPED_TRACE(f.Name + ": " + f.Parts[k].Id + " #" + std::to_string(k) + " of size " + std::to_string(size));
                Bytes file = f.File();
                SetLE32(file, at[k] + 4, size);
                ExpectOutcome(Decode(file), FromParts(f, k, true, true));
            }
            for (std::uint32_t size : fittingSizes) {
                SCOPED_TRACE(f.Name + ": " + f.Parts[k].Id + " #" + std::to_string(k) + " of size " + std::to_string(size));
                Bytes file = f.File();
                SetLE32(file, at[k] + 4, size);
                // The walk may run into bytes that end it early: told as such, never a failure of the run.
                const Outcome o = Decode(file);
                EXPECT_EQ(o.Out.find("UhOh"), std::string::npos);
                EXPECT_EQ(o.Ok, o.Err.find("inside a chunk") == std::string::npos &&
                                    o.Err.find("the movie header gives a frame rate of") == std::string::npos)
                    << o.Err;
                for (std::size_t line = 0; line < o.Err.size(); line = o.Err.find('\n', line) + 1)
                    EXPECT_EQ(o.Err.compare(line, 19, "spoolcat: warning: "), 0) << o.Err;
                EXPECT_FALSE(o.Files.contains("clip_1.avi") || o.Files.contains("clip_1.wav")) << "a stream made of a payload";
                if (o.Avi) {
                    ExpectFinished(*o.Avi);
                    const Entries movi = MoviChunks(*o.Avi);
                    ASSERT_GE(movi.size(), before.Movi.size());
                    EXPECT_EQ(Entries(movi.begin(), movi.begin() + static_cast<std::ptrdiff_t>(before.Movi.size())), before.Movi);
                } else {
                    EXPECT_FALSE(before.Avi);
                }
                if (o.Wav) {
                    ExpectFinished(*o.Wav);
                    const Pcm samples = WavSamples(*o.Wav);
                    ASSERT_GE(samples.size(), before.Samples.size());
                    EXPECT_EQ(Pcm(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(before.Samples.size())), before.Samples);
                } else {
                    EXPECT_FALSE(before.Wav);
                }
            }
        }
    }
}

TEST(MalformedEa, CountsOffsetsAndHeaders)
{
    struct Case {
        const char* Name;
        const char* Fixture;
        std::function<void(EaFixture&)> Damage; // changes the bytes, and what they must give
        std::function<void(Expected&)> Adjust = {};
    };
    const auto swapCount = [](EaFixture& f) {
        Bytes& c = LastPart(f, "SCCl").Chunk;
        SetLE32(c, 8, ea::ByteSwap32(eatest::LE32(c, 8)));
    };
    const auto setCount = [](std::uint32_t n) { return [n](EaFixture& f) { SetLE32(LastPart(f, "SCCl").Chunk, 8, n); }; };
    // A count that reads as -1 is no count: the audio chunks met before SCEl count instead, and
    // the audio goes out with the frames as with a count.
    const auto noCount = [](EaFixture& f) { SetLE32(LastPart(f, "SCCl").Chunk, 8, 0xFFFFFFFF); };
    // The last audio block with the sample count N replaced: it adds no samples.
    const auto lastBlockN = [](std::function<std::uint32_t(std::uint32_t)> n) {
        return [n](EaFixture& f) {
            EaPart& p = LastPart(f, "SCDl");
            SetLE32(p.Chunk, 8, n(eatest::LE32(p.Chunk, 8)));
            p.Pcm.clear();
        };
    };
    const auto headerItems = [](std::function<void(Bytes&)> edit) {
        return [edit](EaFixture& f) {
            EaPart& p = LastPart(f, "SCHl");
            Bytes payload(p.Chunk.begin() + 8, p.Chunk.begin() + 8 + static_cast<std::ptrdiff_t>(PayloadLength(p)));
            edit(payload);
            p.Chunk = eatest::Chunk("SCHl", payload);
        };
    };
    // The second frame of the last codec-23 block gets another header byte; the first is
    // stamped granule 5 (its size does not depend on its stamp).
    const auto reservedHeader = [](std::uint8_t header) {
        return [header](EaFixture& f) {
            EaPart& p = LastPart(f, "SCDl");
            p.Chunk.at(8 + 12 + eatest::StampedFrame(1, 1, 0).size() + 1) = header;
            std::fill(p.Pcm.begin() + 576, p.Pcm.end(), 0);
        };
    };
    const auto blockAfterEnd = [](EaFixture& f) {
        EaPart late = LastPart(f, "SCDl");
        late.Pcm.clear();
        f.Parts.push_back(late);
    };
    const Case cases[] = {
        // The count only sizes the AVI's index.
        {"SCCl count in the other byte order", "xa-mono-pt", swapCount},
        {"SCCl count in the other byte order", "movie-count-first", swapCount},
        {"SCCl count in the other byte order", "movie-builder-order", swapCount},
        {"SCCl count 0x7FFFFFFF", "movie-count-first", setCount(0x7FFFFFFF)},
        {"SCCl count 0", "movie-builder-order", setCount(0)},
        {"SCCl count -1", "movie-count-first", noCount},
        {"SCCl count -1", "movie-builder-order", noCount},
        {"SCCl count -1", "xa-stereo-gstr", noCount},
        {"SCDl sample count in the other byte order", "xa-mono-pt", lastBlockN(ea::ByteSwap32)},
        {"SCDl sample count in the other byte order", "movie-count-first", lastBlockN(ea::ByteSwap32)},
        {"SCDl sample count 0xFFFFFFFF", "xa-stereo-gstr", lastBlockN([](std::uint32_t) { return 0xFFFFFFFFu; })},
        {"SCDl sample count one frame more than the block holds", "xa-mono-pt",
         lastBlockN([](std::uint32_t n) { return n + 28; })},
        {"SCDl second channel's offset far past the block: that channel is silent", "xa-stereo-gstr",
         [](EaFixture& f) {
             EaPart& p = LastPart(f, "SCDl");
             SetLE32(p.Chunk, 8 + 8, ea::ByteSwap32(0x7FFFFFF0)); // big-endian stream
             for (std::size_t i = 1; i < p.Pcm.size(); i += 2)
                 p.Pcm[i] = 0;
         }},
        {"SCHl without its end byte", "xa-mono-pt", headerItems([](Bytes& h) { h.pop_back(); })},
        {"SCHl without its end byte", "xa-stereo-gstr", headerItems([](Bytes& h) { h.pop_back(); })},
        // The last item is the sample rate: it is left unread and the default stands.
        {"SCHl whose last item runs past the payload", "xa-stereo-gstr",
         headerItems([](Bytes& h) {
             h.pop_back();
             h[h.size() - 5] = 0x40;
         }),
         [](Expected& e) { e.SampleRate = 22050; }},
        {"SCHl whose last item has a long length past the payload", "xa-stereo-gstr",
         headerItems([](Bytes& h) {
             h.erase(h.end() - 6, h.end()); // up to the rate's tag
             eatest::Append(h, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3E, 0x80});
         }),
         [](Expected& e) { e.SampleRate = 22050; }},
        // Codec 23: the frames of an EA stream stamped with their positions.
        {"a frame with the reserved version index: the rest of its chunk is silent", "mpeg-mono",
         reservedHeader(0x4C)},
        {"a frame with the reserved sample-rate index: the rest of its chunk is silent", "mpeg-mono",
         reservedHeader(0xFC)},
        {"SCDl sample count with the top bit set: what the frames decode", "mpeg-mono",
         [](EaFixture& f) { SetLE32(LastPart(f, "SCDl").Chunk, 8, 0x80000480); }},
        {"SCDl sample count 0xFFFFFFFF: what the frames decode", "movie-mpeg-stereo",
         [](EaFixture& f) { SetLE32(LastPart(f, "SCDl").Chunk, 8, 0xFFFFFFFF); }},
        {"SCDl after SCEl: no decoder, nothing added", "mpeg-mono", blockAfterEnd},
        {"SCDl after SCEl: no decoder, no audio chunk either", "movie-mpeg-stereo", blockAfterEnd,
         [](Expected& e) {
             e.Movi.pop_back();
             e.Keys.pop_back();
         }},
        // A frame rate or scale of 0 no longer costs the movie: it is written at 25 frames per
        // second, the damaged header is told, and the run fails.
        {"MVhd with frame rate 0: the AVI at 25 frames per second", "movie-count-first",
         [](EaFixture& f) { SetLE32(f.Parts[0].Chunk, 24, 0); },
         [](Expected& e) {
             e.Ok = false;
             e.ErrPart = "spoolcat: warning: 'clip.vp6': the movie header gives a frame rate of 0/1; the AVI is "
                         "written at 25 frames per second\n";
             e.FramesPerSecond = 25;
         }},
        {"MVhd with frame scale 0: the AVI at 25 frames per second", "movie-builder-order",
         [](EaFixture& f) { SetLE32(f.Parts[0].Chunk, 28, 0); },
         [](Expected& e) {
             e.Ok = false;
             e.ErrPart = "spoolcat: warning: 'clip.vp6': the movie header gives a frame rate of 15/0; the AVI is "
                         "written at 25 frames per second\n";
             e.FramesPerSecond = 25;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + ": " + c.Name);
        EaFixture f = Fixture(c.Fixture);
        c.Damage(f);
        Expected e = FromParts(f, f.Parts.size());
        if (c.Adjust)
            c.Adjust(e);
        ExpectOutcome(Decode(f.File()), e);
    }
}

// The movie builder over damaged inputs: every valid AVI and audio stream file cut at each chunk
// boundary and inside each chunk, chunk sizes replaced, counts and offsets huge or byte-swapped.
// Each case says whether a movie appears and which, or which error, and what the probes give.
#include "MovieMux.h"
#include "support/ValidFixtures.h"
#include "support/ScratchDir.h"
#include "support/Files.h"
#include "support/EaMovie.h"
#include "support/ProgressSinks.h"
#include "support/EaStream.h"
#include "support/RiffWalker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

using eatest::Bytes;
using eatest::MuxFixture;

namespace {

using eatest::ChunkNamed;
using eatest::FourCCAt;
using eatest::RiffEntry;
using eatest::RiffTree;
using ea::riff::IndexEntry;
using ea::riff::IndexHeader;

void SetLE32(Bytes& b, std::size_t at, std::uint32_t v) { ea::StoreLE32(b.data() + at, v); }

// A conversion's result: the movie, or the error, and the folder's files afterwards.
struct Converted {
    std::optional<Bytes> Movie;
    std::string Error;
    std::set<std::string> Files;
};

Converted Convert(const Bytes& avi, const std::optional<Bytes>& audio)
{
    eatest::ScratchDir dir;
    eatest::WriteFile(dir / "in.avi", avi);
    std::filesystem::path audioName = moviemux::kNoAudio;
    if (audio) {
        audioName = dir / "in.asf";
        eatest::WriteFile(audioName, *audio);
    }
    Converted c;
    eatest::NullSink video, sound;
    try {
        moviemux::ConvertToMovie(video, sound, dir / "in.avi", audioName, dir / "out.vp6");
        c.Movie = eatest::ReadFile(dir / "out.vp6");
    } catch (const moviemux::MuxError& e) {
        c.Error = e.what();
    }
    c.Files = dir.Names();
    return c;
}

std::optional<Bytes> AudioOf(const MuxFixture& m)
{
    return m.Audio.empty() ? std::nullopt : std::optional(m.AudioFile());
}

// A conversion must give exactly this movie, and leave nothing else.
void ExpectMovie(const Converted& c, const Bytes& movie, bool withAudio)
{
    EXPECT_EQ(c.Error, "");
    ASSERT_TRUE(c.Movie);
    EXPECT_EQ(eatest::ChunkIds(eatest::ReadEaChunks(*c.Movie)), eatest::ChunkIds(eatest::ReadEaChunks(movie)));
    EXPECT_EQ(*c.Movie, movie);
    std::set<std::string> files{"in.avi", "out.vp6"};
    if (withAudio)
        files.insert("in.asf");
    EXPECT_EQ(c.Files, files);
}

// A conversion must fail with this error and leave no movie and no temporary file.
void ExpectError(const Converted& c, const std::string& part, bool withAudio)
{
    EXPECT_FALSE(c.Movie);
    EXPECT_NE(c.Error.find(part), std::string::npos) << "error: \"" << c.Error << "\", expected a part \"" << part << "\"";
    std::set<std::string> files{"in.avi"};
    if (withAudio)
        files.insert("in.asf");
    EXPECT_EQ(c.Files, files);
}

const std::string kNotAvi = "is not an AVI file with a video stream";
const std::string kNoMovi = "no \"movi\" list";
const std::string kMoviCut = "\"movi\" list runs past the end of the file";
const std::string kNoIndex = "no \"idx1\" index";
const std::string kPastList = "runs past the end of its list";
const std::string kWrongSound = "Wrong sound data!";

// The frames keep their key marks only where the first `entries` index entries reach them: the
// k-th video entry marks the k-th frame.
void KeepMarksOfEntries(MuxFixture& m, const Bytes& avi, std::size_t entries)
{
    const RiffEntry idx1 = ChunkNamed(RiffTree(avi), "idx1");
    const std::string videoTag = ea::FourCCText(eatest::VideoTag(m.Recipe)).data();
    std::size_t marked = 0;
    for (std::size_t e = 0; e < entries && idx1.Offset + IndexEntry::kBytes * (e + 1) <= idx1.End(); ++e)
        marked += FourCCAt(avi, idx1.Offset + IndexEntry::kBytes * e) == videoTag;
    for (std::size_t i = marked; i < m.Frames.size(); ++i)
        m.Frames[i].Key = false;
}

// The movie of the fixture's first `frames` frames, under the header of the whole fixture: the
// header is written before the frames, from the AVI's header list.
Bytes FirstFramesMovie(const MuxFixture& m, std::size_t frames)
{
    MuxFixture kept = m;
    kept.Frames.resize(frames);
    Bytes movie = kept.ExpectedMovie();
    const Bytes whole = m.ExpectedMovie();
    std::copy_n(whole.begin(), ea::MovieHeader::kChunkBytes, movie.begin());
    return movie;
}

// The frames of an OpenDML fixture that lie in the parts before its `part`-th "AVIX" part.
std::size_t FramesBeforePart(const MuxFixture& m, std::size_t part)
{
    const std::size_t end = part < m.Recipe.AvixStarts.size() ? m.Recipe.AvixStarts[part] : m.Recipe.Movi.size();
    const auto isVideo = [&](const eatest::MoviChunk& c) { return c.Id == eatest::VideoTag(m.Recipe); };
    return static_cast<std::size_t>(
        std::count_if(m.Recipe.Movi.begin(), m.Recipe.Movi.begin() + static_cast<std::ptrdiff_t>(end), isVideo));
}

// An OpenDML fixture cut after its first "movi" list: the frames of the parts before the cut, or,
// from the fourth byte of an "AVIX" part ("RIFF" there) up to its end, an error naming the part.
void ExpectOpenDmlCut(const Converted& c, const MuxFixture& m, const std::vector<RiffEntry>& tree, std::size_t cut)
{
    std::size_t part = 0;
    for (; part < m.Recipe.AvixStarts.size(); ++part) {
        const RiffEntry avix = ChunkNamed(tree, "AVIX", part);
        if (cut < avix.End()) {
            if (cut < avix.Head() + 4)
                ExpectMovie(c, FirstFramesMovie(m, FramesBeforePart(m, part)), !m.Audio.empty());
            else
                ExpectError(c, "the RIFF part at " + std::to_string(avix.Head()), !m.Audio.empty());
            return;
        }
    }
    ExpectMovie(c, m.ExpectedMovie(), !m.Audio.empty());
}

// Cut points: each chunk's start, a few bytes into it, its last byte, and the whole file.
std::vector<std::size_t> CutPoints(const std::vector<std::size_t>& starts, std::size_t size)
{
    std::vector<std::size_t> cuts;
    for (std::size_t s : starts)
        for (std::size_t d : {0u, 1u, 4u, 8u, 9u, 12u})
            if (s + d < size)
                cuts.push_back(s + d);
    for (std::size_t s : starts)
        if (s > 0)
            cuts.push_back(s - 1);
    cuts.push_back(size);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

} // namespace

TEST(MalformedMux, AviCutAtEveryChunkBoundaryAndInside)
{
    // Cut in the header list: no AVI, and profile 0. Before or in the head of "movi": no
    // "movi". Inside "movi": it runs past the file. Before "idx1" is whole: no index. Inside
    // "idx1": the movie, marked by the whole entries left. An OpenDML file needs no "idx1": cut
    // after the first "movi", it gives the frames of the parts before the cut, whose standard
    // indexes are whole; a cut from the fourth byte of an "AVIX" part on is an error.
    for (const MuxFixture& m : eatest::MuxFixtures()) {
        const Bytes avi = m.Avi();
        const std::vector<RiffEntry> tree = RiffTree(avi);
        const std::size_t hdrlEnd = ChunkNamed(tree, "hdrl").End();
        const RiffEntry movi = ChunkNamed(tree, "movi");
        const RiffEntry idx1 = ChunkNamed(tree, "idx1");
        const bool openDml = !m.Recipe.AvixStarts.empty();
        std::vector<std::size_t> starts;
        for (const RiffEntry& n : tree)
            starts.push_back(n.Head());
        for (std::size_t cut : CutPoints(starts, avi.size())) {
            SCOPED_TRACE(m.Name + " cut at " + std::to_string(cut) + " of " + std::to_string(avi.size()));
            const Bytes cutAvi(avi.begin(), avi.begin() + static_cast<std::ptrdiff_t>(cut));
            const Converted c = Convert(cutAvi, AudioOf(m));
            if (cut < hdrlEnd)
                ExpectError(c, kNotAvi, !m.Audio.empty());
            else if (cut < movi.Children())
                ExpectError(c, kNoMovi, !m.Audio.empty());
            else if (cut < movi.End())
                ExpectError(c, kMoviCut, !m.Audio.empty());
            else if (openDml)
                ExpectOpenDmlCut(c, m, tree, cut);
            else if (cut < idx1.Offset)
                ExpectError(c, kNoIndex, !m.Audio.empty());
            else {
                MuxFixture expected = m;
                KeepMarksOfEntries(expected, avi, (cut - idx1.Offset) / IndexEntry::kBytes);
                ExpectMovie(c, expected.ExpectedMovie(), !m.Audio.empty());
            }

            eatest::ScratchDir dir;
            eatest::WriteFile(dir / "cut.avi", cutAvi);
            EXPECT_EQ(moviemux::GetVP6Profile(dir / "cut.avi"), cut < hdrlEnd ? 0 : 1);
            ea::MovieHeader header;
            if (cut < hdrlEnd) {
                EXPECT_THROW(moviemux::ReadVideoInfo(dir / "cut.avi", header), moviemux::MuxError);
            } else {
                moviemux::ReadVideoInfo(dir / "cut.avi", header);
                EXPECT_EQ(header.FrameCount, m.Frames.size());
            }
        }
    }
}

TEST(MalformedMux, AudioCutAtEveryChunkBoundaryAndInside)
{
    // Cut inside "SCHl": wrong sound data. Anywhere later: the audio ends with the last whole
    // chunk, and the probes still read the marker once its four bytes are there.
    for (const MuxFixture& m : eatest::MuxFixtures()) {
        if (m.Audio.empty())
            continue;
        const Bytes audio = m.AudioFile();
        const bool gstr = ea::LoadFourCC(audio.data() + 8) == ea::kGSTR;
        std::vector<std::size_t> starts, ends;
        for (const eatest::EaChunk& chunk : m.Audio) {
            starts.push_back(ends.empty() ? 0 : ends.back());
            ends.push_back(starts.back() + 8 + chunk.Payload.size());
        }
        for (std::size_t cut : CutPoints(starts, audio.size())) {
            SCOPED_TRACE(m.Name + " audio cut at " + std::to_string(cut) + " of " + std::to_string(audio.size()));
            const Bytes cutAudio(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(cut));
            const Converted c = Convert(m.Avi(), cutAudio);
            const auto whole = static_cast<std::size_t>(std::count_if(ends.begin(), ends.end(), [&](std::size_t e) { return e <= cut; }));
            if (whole == 0) {
                ExpectError(c, kWrongSound, true);
            } else {
                MuxFixture expected = m;
                expected.Audio.resize(whole);
                ExpectMovie(c, expected.ExpectedMovie(), true);
            }

            eatest::ScratchDir dir;
            eatest::WriteFile(dir / "cut.asf", cutAudio);
            EXPECT_EQ(moviemux::IsGSTRStream(dir / "cut.asf"), gstr && cut >= 12);
            ea::MovieHeader header;
            if (cut < 12) {
                EXPECT_THROW(moviemux::ReadSoundInfo(dir / "cut.asf", header), moviemux::MuxError);
            } else {
                moviemux::ReadSoundInfo(dir / "cut.asf", header);
                EXPECT_EQ(header.CodecTag, ea::LoadFourCC(audio.data() + 8));
            }
        }
    }
}

TEST(MalformedMux, SizesCountsAndOffsets)
{
    struct Case {
        std::string Name;
        std::function<void(Bytes& avi, Bytes& audio, MuxFixture& expected)> Damage;
        std::string Error = {};                             // empty: the movie of `expected`
        std::function<void(Bytes& movie)> Movie = {};       // a change of that movie
    };
    const MuxFixture m = eatest::MuxFixtures().front();
    const std::vector<RiffEntry> tree = RiffTree(m.Avi());
    const auto aviSize = [](const std::string& chunk, std::uint32_t size, std::size_t nth = 0) {
        return [=](Bytes& avi, Bytes&, MuxFixture&) { SetLE32(avi, ChunkNamed(RiffTree(avi), chunk, nth).Head() + 4, size); };
    };
    const auto indexSize = [](std::uint32_t size) {
        return [=](Bytes& avi, Bytes&, MuxFixture& e) {
            const RiffEntry idx1 = ChunkNamed(RiffTree(avi), "idx1");
            KeepMarksOfEntries(e, avi, std::min<std::size_t>(size, idx1.Size) / IndexEntry::kBytes);
            SetLE32(avi, idx1.Head() + 4, size);
        };
    };
    // The audio chunk after "SCHl" and "SCCl", and where it starts in the audio file.
    const std::size_t firstData = 16 + m.Audio[0].Payload.size() + m.Audio[1].Payload.size();
    const auto dataSize = [=](std::uint32_t size, std::size_t keep) {
        return [=](Bytes&, Bytes& audio, MuxFixture& e) {
            SetLE32(audio, firstData + 4, size);
            e.Audio.resize(keep);
        };
    };
    std::vector<Case> cases = {
        {"RIFF size 0", aviSize("RIFF", 0), kNotAvi},
        {"RIFF size 0xFFFFFFFF: the form ends with the file", aviSize("RIFF", 0xFFFFFFFF)},
        {"hdrl size 0", aviSize("hdrl", 0), kNotAvi},
        {"hdrl size 7", aviSize("hdrl", 7), kNotAvi},
        {"hdrl size 0xFFFFFFFF", aviSize("hdrl", 0xFFFFFFFF), kNotAvi},
        {"strh size 8", aviSize("strh", 8), kNotAvi},
        {"movi size 0", aviSize("movi", 0), kNoMovi},
        {"movi size 0x7FFFFFFF", aviSize("movi", 0x7FFFFFFF), kMoviCut},
        {"second frame size 0xFFFFFFFF", aviSize("00dc", 0xFFFFFFFF, 1), kPastList},
        {"second frame size 0x7FFFFFFF", aviSize("00dc", 0x7FFFFFFF, 1), kPastList},
        {"idx1 size 0: no key frames", indexSize(0)},
        {"idx1 size 7: no key frames", indexSize(7)},
        {"idx1 size odd, the last entry cut", indexSize(ChunkNamed(tree, "idx1").Size - 15)},
        {"idx1 size 0xFFFFFFFF: the entries up to the end of the file", indexSize(0xFFFFFFFF)},
        {"idx1 offsets byte-swapped: the marks go by order",
         [](Bytes& avi, Bytes&, MuxFixture&) {
             const RiffEntry idx1 = ChunkNamed(RiffTree(avi), "idx1");
             for (std::size_t at = idx1.Offset; at + IndexEntry::kBytes <= idx1.End(); at += IndexEntry::kBytes)
                 SetLE32(avi, at + 8, ea::ByteSwap32(ea::LoadLE32(avi.data() + at + 8)));
         }},
        {"strh length 0xFFFFFFFF: copied into the movie header",
         [](Bytes& avi, Bytes&, MuxFixture&) { SetLE32(avi, ChunkNamed(RiffTree(avi), "strh").Offset + 32, 0xFFFFFFFF); },
         "", [](Bytes& movie) { ea::StoreLE32(movie.data() + 16, 0xFFFFFFFF); }},
        {"SCCl count byte-swapped: copied as it is",
         [&m](Bytes&, Bytes& audio, MuxFixture& e) {
             const std::size_t at = 8 + m.Audio[0].Payload.size() + 8;
             SetLE32(audio, at, ea::ByteSwap32(ea::LoadLE32(audio.data() + at)));
             std::reverse(e.Audio[1].Payload.begin(), e.Audio[1].Payload.begin() + 4);
         }},
        {"first SCDl size 8: it goes in empty, and its old payload holds no chunk that fits",
         [=](Bytes&, Bytes& audio, MuxFixture& e) {
             SetLE32(audio, firstData + 4, 8);
             e.Audio.resize(3);
             e.Audio[2].Payload.clear();
         }},
    };
    for (std::uint32_t size : {0u, 7u, 8u, 15u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        cases.push_back({"SCHl size " + std::to_string(size),
                         [=](Bytes&, Bytes& audio, MuxFixture&) { SetLE32(audio, 4, size); }, kWrongSound});
    for (std::uint32_t size : {0u, 7u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        cases.push_back({"first SCDl size " + std::to_string(size) + ": the audio ends before it", dataSize(size, 2)});

    for (const Case& c : cases) {
        SCOPED_TRACE(m.Name + ": " + c.Name);
        MuxFixture expected = m;
        Bytes avi = m.Avi(), audio = m.AudioFile();
        c.Damage(avi, audio, expected);
        const Converted converted = Convert(avi, audio);
        if (!c.Error.empty()) {
            ExpectError(converted, c.Error, true);
            continue;
        }
        Bytes movie = expected.ExpectedMovie();
        if (c.Movie)
            c.Movie(movie);
        ExpectMovie(converted, movie, true);
    }
}

TEST(MalformedMux, OpenDmlPartsAndIndexes)
{
    // Frames 0-1, 2-3 and 4-5 in three RIFF parts, key frames 0, 3 and 4. A damaged index costs
    // marks, never frames, and "idx1" marks the first part only; a damaged part is an error; what
    // follows the last part and is no "AVIX" part is left unread.
    struct Case {
        std::string Name;
        std::function<void(Bytes& avi)> Damage;
        std::vector<std::size_t> Unmarked = {}; // frames that lose their key mark
        std::string Error = {};                 // empty: a movie
        std::size_t Frames = 6;                 // how many of the frames the movie holds
        std::function<void(Bytes& movie)> Movie = {};
    };
    const std::vector<MuxFixture> all = eatest::MuxFixtures();
    const MuxFixture m =
        *std::find_if(all.begin(), all.end(), [](const MuxFixture& f) { return f.Name == "opendml-three-parts"; });
    const Bytes avi = m.Avi();
    const std::vector<RiffEntry> tree = RiffTree(avi);
    const std::size_t super = ChunkNamed(tree, "indx").Offset + IndexHeader::kBytes; // the first super index entry
    const RiffEntry ix1 = ChunkNamed(tree, "ix00", 1);
    const RiffEntry part1 = ChunkNamed(tree, "AVIX", 0);
    const RiffEntry part2 = ChunkNamed(tree, "AVIX", 1);
    const auto set32 = [](std::size_t at, std::uint32_t v) { return [=](Bytes& b) { SetLE32(b, at, v); }; };
    const auto setId = [](std::size_t at, const char* id) {
        return [=](Bytes& b) { SetLE32(b, at, ea::MakeFourCC(id)); };
    };
    const auto superOffset = [=](std::size_t entry, std::uint64_t offset) {
        return [=](Bytes& b) { ea::StoreLE64(b.data() + super + ea::riff::SuperIndexEntry::kBytes * entry, offset); };
    };
    const auto append = [](Bytes tail) { return [=](Bytes& b) { b.insert(b.end(), tail.begin(), tail.end()); }; };
    const std::string partAt1 = "the RIFF part at " + std::to_string(part1.Head());

    const std::vector<Case> cases = {
        {"indx entries in use 0xFFFFFFFF: those its chunk holds", set32(super - 20, 0xFFFFFFFF)},
        {"indx entries in use 0: no super index, so idx1 marks the first part only", set32(super - 20, 0), {3, 4}},
        {"indx of 3 longs an entry: no super index",
         [=](Bytes& b) { ea::StoreLE16(b.data() + super - IndexHeader::kBytes, 3); }, {3, 4}},
        {"indx entries in use 2: the last part unmarked", set32(super - 20, 2), {4}},
        {"second super entry past the file (bit 32 set): the marks end",
         superOffset(1, (1ull << 32) + ix1.Head()), {3, 4}},
        {"second super entry at a frame: the marks end", superOffset(1, ChunkNamed(tree, "00dc", 2).Head()), {3, 4}},
        {"third super entry repeats the second: the marks end", superOffset(2, ix1.Head()), {4}},
        {"second standard index of another stream: the marks end", setId(ix1.Offset + 8, "01wb"), {3, 4}},
        {"second standard index entries in use 0xFFFFFFFF: those its chunk holds", set32(ix1.Offset + 4, 0xFFFFFFFF)},
        {"second standard index size 0xFFFFFFFF", set32(ix1.Head() + 4, 0xFFFFFFFF), {}, kPastList},
        {"last part's first frame size 0x7FFFFFFF", set32(ChunkNamed(tree, "00dc", 4).Head() + 4, 0x7FFFFFFF), {}, kPastList},
        {"second part size 0xFFFFFFFF", set32(part1.Head() + 4, 0xFFFFFFFF), {},
         partAt1 + " runs past the end of the file"},
        {"second part size 0", set32(part1.Head() + 4, 0), {}, partAt1 + " has no \"movi\" list"},
        {"second part's movi list renamed", setId(ChunkNamed(tree, "movi", 1).Offset, "movj"), {},
         partAt1 + " has no \"movi\" list"},
        {"third part of form AVIY: the frames end before it", setId(part2.Offset, "AVIY"), {}, "", 4},
        {"ten zero bytes after the last part: left unread", append(Bytes(10, 0))},
        {"another AVI after the last part: left unread", append(m.Avi())},
        {"a RIFF head cut after the last part", append(Bytes{'R', 'I', 'F', 'F', 100, 0, 0, 0}), {},
         "the RIFF part at " + std::to_string(avi.size()) + " is cut short by the end of the file"},
        {"dmlh total 0xFFFFFFFF: copied into the movie header", set32(ChunkNamed(tree, "dmlh").Offset, 0xFFFFFFFF), {},
         "", 6,
         [](Bytes& movie) { ea::StoreLE32(movie.data() + 16, 0xFFFFFFFF); }},
        // The first part then reaches to the end of the file, over the other parts' heads.
        {"first RIFF size 0xFFFFFFFF: the first part's frames only", set32(4, 0xFFFFFFFF), {}, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes damaged = avi;
        c.Damage(damaged);
        const Converted converted = Convert(damaged, m.AudioFile());
        if (!c.Error.empty()) {
            ExpectError(converted, c.Error, true);
            continue;
        }
        MuxFixture expected = m;
        for (std::size_t frame : c.Unmarked)
            expected.Frames[frame].Key = false;
        Bytes movie = FirstFramesMovie(expected, c.Frames);
        if (c.Movie)
            c.Movie(movie);
        ExpectMovie(converted, movie, true);
    }
}

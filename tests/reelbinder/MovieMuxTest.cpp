// ConvertToMovie over AVIs and audio streams built in code: every frame copied whole under the
// right key mark whatever else the "movi" list holds, the audio interleaved one chunk per frame
// with nothing lost, and a movie that appears only complete.
#include "MovieMux.h"
#include "support/AviFixture.h"
#include "support/AviLayouts.h"
#include "support/EaMovie.h"
#include "support/ScratchDir.h"
#include "support/Files.h"
#include "support/ProgressSinks.h"

#include <gtest/gtest.h>

#include <functional>

using namespace eatest;

namespace {

// The movie header that the recipe's video stream header gives.
ea::MovieHeader HeaderOf(const AviRecipe& recipe, std::size_t frames, std::uint32_t largest)
{
    // Copies the recipe's fields, with two fallbacks: a zero Length gives the number of frames,
    // and a zero SuggestedBuffer gives the largest frame. With Length 0 and 6 frames, FrameCount
    // is 6.
    ea::MovieHeader h;
    h.CodecTag = recipe.Handler;
    h.FrameWidth = recipe.Width;
    h.FrameHeight = recipe.Height;
    h.FrameCount = recipe.Length ? recipe.Length : static_cast<std::uint32_t>(frames);
    h.MaxFrameSize = recipe.SuggestedBuffer ? recipe.SuggestedBuffer : largest;
    h.FrameRate = recipe.Rate;
    h.FrameScale = recipe.Scale;
    return h;
}

// The movie ConvertToMovie wrote and the movie ExpectedMovie builds from the same inputs; the
// tests compare them byte for byte.
struct Converted {
    std::vector<std::uint8_t> Movie;
    std::vector<std::uint8_t> Expected;
};

// Converts the AVI and the audio stream file in a fresh folder; no audio chunks: "none~".
Converted ConvertInFolder(const Movi& movi, const std::vector<EaChunk>& audio)
{
    ScratchDir dir;
    const auto avi = BuildAvi(movi.Recipe);
    WriteFile(dir / "in.avi", avi);
    // With no audio chunks, kNoAudio is passed instead of writing an empty .asf, so the path
    // without audio is the one tested.
    std::filesystem::path audioName = moviemux::kNoAudio;
    if (!audio.empty()) {
        audioName = dir / "in.asf";
        WriteFile(audioName, JoinChunks(audio));
    }
    NullSink video, sound;
    moviemux::ConvertToMovie(video, sound, dir / "in.avi", audioName, dir / "out.vp6");
    // The largest frame feeds HeaderOf's fallback for MaxFrameSize.
    std::uint32_t largest = 0;
    for (const Frame& f : movi.Frames)
        largest = std::max(largest, static_cast<std::uint32_t>(f.Data.size()));
    const ea::MovieHeader header = HeaderOf(movi.Recipe, movi.Frames.size(), largest);
    return {ReadFile(dir / "out.vp6"), ExpectedMovie(header, movi.Frames, audio)};
}

// --- AVI layouts -------------------------------------------------------------------------------

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, MovieHoldsEveryFrameUnderItsKeyMark)
{
    const Movi movi = GetParam().Make();
    const Converted c = ConvertInFolder(movi, {});
    // Chunk ids are compared first, so a failure shows where the chunk order differs before the
    // long byte comparison.
    EXPECT_EQ(ChunkIds(ReadEaChunks(c.Movie)), ChunkIds(ReadEaChunks(c.Expected)));
    EXPECT_EQ(c.Movie, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, testing::ValuesIn(AviLayouts()),
                         [](const auto& p) { return std::string(p.param.Name); });

// --- Audio streams -----------------------------------------------------------------------------

struct AudioCase {
    const char* Name;
    // MakeAudioStream(n) gives SCHl, SCCl, n SCDl and SCEl, which is n + 3 chunks.
    std::size_t DataChunks;
    std::function<void(std::vector<std::uint8_t>&)> Damage; // applied to the audio file's bytes
    // The movie holds this many chunks from the start of the stream, in order; the rest are
    // dropped.
    std::size_t ChunksKept;                                  // how many of the stream's chunks the movie holds
};

// Makes one chunk's size field say size; chunk 0 is "SCHl".
std::function<void(std::vector<std::uint8_t>&)> SetChunkSize(std::size_t chunk, std::uint32_t size)
{
    // Finds the chunk by adding each earlier chunk's size field at offset 4. The size therefore
    // counts the whole chunk: chunk 2 starts at size0 + size1. It must be applied to an intact
    // file, because damaged earlier sizes would steer the walk.
    return [=](std::vector<std::uint8_t>& bytes) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < chunk; ++i)
            at += ea::LoadLE32(bytes.data() + at + 4);
        ea::StoreLE32(bytes.data() + at + 4, size);
    };
}

// The AVI has 6 frames. A damaged chunk ends the copy: a size of 7 in chunk 3 keeps SCHl, SCCl and
// the first SCDl, and with 5 data chunks, chunk 6 is the last SCDl, so 6 chunks are kept without
// it and SCEl. Three trailing bytes after an intact stream are ignored, so all 6 chunks stay.
const AudioCase kAudioCases[] = {
    // SCHl, SCCl, 9 SCDl, SCEl against 6 frames: the last five chunks follow the last frame.
    {"MoreChunksThanFrames", 9, {}, 12},
    {"AsManyChunksAsFrames", 4, {}, 7},
    // SCHl, SCCl, 2 SCDl, SCEl: the last two frames stand without audio.
    {"FewerChunksThanFrames", 2, {}, 5},
    {"ChunkSizeBelowHead", 5, SetChunkSize(3, 7), 3},
    {"ChunkSizeZero", 5, SetChunkSize(2, 0), 2},
    {"ChunkRunsPastEnd", 5, SetChunkSize(6, 0x7FFFFFF0), 6},
    {"TrailingBytesShorterThanHead", 3, [](std::vector<std::uint8_t>& b) { b.insert(b.end(), {1, 2, 3}); }, 6},
};

void PrintTo(const AudioCase& c, std::ostream* os) { *os << c.Name; }

class AudioTest : public testing::TestWithParam<AudioCase> {};

TEST_P(AudioTest, ChunksFollowTheFramesUntilTheStreamEnds)
{
    const AudioCase& param = GetParam();
    // 6 and 41 below are passed as this layout's frame count and largest frame size.
    const Movi movi = Interleaved(AviRecipe{.PcmStream = true}, kOddSizes, kKeys);
    const std::vector<EaChunk> stream = MakeAudioStream(param.DataChunks);
    std::vector<std::uint8_t> file = JoinChunks(stream);
    // Only the file bytes are damaged; stream stays intact, so the expected chunks come from the
    // undamaged list.
    if (param.Damage)
        param.Damage(file);

    ScratchDir dir;
    WriteFile(dir / "in.avi", BuildAvi(movi.Recipe));
    WriteFile(dir / "in.asf", file);
    NullSink video, sound;
    moviemux::ConvertToMovie(video, sound, dir / "in.avi", dir / "in.asf", dir / "out.vp6");

    const std::vector<EaChunk> kept(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(param.ChunksKept));
    const auto expected = ExpectedMovie(HeaderOf(movi.Recipe, 6, 41), movi.Frames, kept);
    const auto movie = ReadFile(dir / "out.vp6");
    EXPECT_EQ(ChunkIds(ReadEaChunks(movie)), ChunkIds(ReadEaChunks(expected)));
    EXPECT_EQ(movie, expected);
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioTest, testing::ValuesIn(kAudioCases),
                         [](const auto& p) { return std::string(p.param.Name); });

// --- Failures and the temporary file -----------------------------------------------------------

struct FailureCase {
    // Message is matched as a substring of the error text.
    const char* Name;
    std::function<std::vector<std::uint8_t>()> Avi;
    std::function<std::vector<std::uint8_t>()> Audio; // empty: no audio
    const char* Message;                              // a part of the error text
};

std::vector<std::uint8_t> PlainAvi()
{
    return BuildAvi(Interleaved(AviRecipe{.PcmStream = true}, kOddSizes, kKeys).Recipe);
}

// Overwrites the first chunk's id and size field in an otherwise intact three-chunk stream.
std::vector<std::uint8_t> AudioBytes(ea::FourCC first, std::uint32_t schlSize)
{
    auto bytes = JoinChunks(MakeAudioStream(3));
    ea::StoreLE32(bytes.data(), first);
    ea::StoreLE32(bytes.data() + 4, schlSize);
    return bytes;
}

const FailureCase kFailures[] = {
    {"AudioNotStartingWithSCHl", PlainAvi, [] { return AudioBytes(ea::MakeFourCC("SCCl"), 28); }, "Wrong sound data!"},
    {"AudioStartingWithPT", PlainAvi,
     [] { return std::vector<std::uint8_t>{'P', 'T', 0, 0, 0x82, 0x01, 0x01, 0xFF, 0, 0, 0, 0}; }, "Wrong sound data!"},
    {"SCHlBelowSixteenBytes", PlainAvi, [] { return AudioBytes(ea::kSCHl, 15); }, "Wrong sound data!"},
    {"SCHlPastEndOfFile", PlainAvi, [] { return AudioBytes(ea::kSCHl, 100000); }, "Wrong sound data!"},
    {"AudioFileOfThreeBytes", PlainAvi, [] { return std::vector<std::uint8_t>{'S', 'C', 'H'}; }, "Wrong sound data!"},
    // A wrong audio stream stops the conversion before the AVI is read.
    {"AudioWrongAndAviMissing", [] { return std::vector<std::uint8_t>{}; },
     [] { return AudioBytes(ea::kSCHl, 15); }, "Wrong sound data!"},
    {"EmptyAvi", [] { return std::vector<std::uint8_t>{}; }, {}, "not an AVI"},
    {"WaveFile",
     [] {
         auto b = PlainAvi();
         // Byte 8 of a RIFF file is its form type; a WAVE form must be refused as not an AVI.
         ea::StoreLE32(b.data() + 8, ea::MakeFourCC("WAVE"));
         return b;
     },
     {}, "not an AVI"},
    {"NoVideoStream",
     [] {
         auto b = PlainAvi();
         // This offset and the ones below depend on the layout BuildAvi writes for PlainAvi; a
         // change to that layout moves them.
         ea::StoreLE32(b.data() + 108, ea::MakeFourCC("txts"));
         return b;
     },
     {}, "not an AVI"},
    {"NoMoviList",
     [] {
         auto b = PlainAvi();
         ea::StoreLE32(b.data() + 322, ea::MakeFourCC("movj"));
         return b;
     },
     {}, "no \"movi\""},
    {"NoIndex",
     [] {
         AviRecipe recipe = Interleaved(AviRecipe{}, kEvenSizes, kKeys).Recipe;
         // Without idx1 the conversion must fail, whatever the movi list holds.
         recipe.WithIndex = false;
         return BuildAvi(recipe);
     },
     {}, "no \"idx1\""},
    {"MoviCutByEndOfFile",
     [] {
         auto b = PlainAvi();
         // The file is cut to 400 bytes, inside the movi list its header announces.
         b.resize(400);
         return b;
     },
     {}, "\"movi\" list runs past the end"},
    // Found only while the movie is being written: the temporary file must go.
    {"FrameRunsPastItsList",
     [] {
         auto b = PlainAvi();
         ea::StoreLE32(b.data() + 326 + 50 + 68 + 4, 0x10000); // the second frame's size
         return b;
     },
     [] { return JoinChunks(MakeAudioStream(3)); }, "runs past the end of its list"},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

class FailureTest : public testing::TestWithParam<FailureCase> {};

// The target holds "old", and the folder's names are taken before the run. After the failure, the
// same names must remain, so no temporary file is left, and the target is unchanged.
TEST_P(FailureTest, LeavesNoNewFileAndTheTargetUntouched)
{
    const FailureCase& param = GetParam();
    ScratchDir dir;
    WriteFile(dir / "in.avi", param.Avi());
    std::filesystem::path audio = moviemux::kNoAudio;
    if (param.Audio) {
        audio = dir / "in.asf";
        WriteFile(audio, param.Audio());
    }
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    WriteFile(dir / "out.vp6", old);
    const auto before = dir.Names();

    NullSink video, sound;
    try {
        moviemux::ConvertToMovie(video, sound, dir / "in.avi", audio, dir / "out.vp6");
        // Reached only when nothing was thrown; an exception other than MuxError leaves the test
        // uncaught and fails it as well.
        ADD_FAILURE() << "the conversion did not fail";
    } catch (const moviemux::MuxError& e) {
        EXPECT_NE(std::string(e.what()).find(param.Message), std::string::npos) << e.what();
    }
    EXPECT_EQ(dir.Names(), before);
    EXPECT_EQ(ReadFile(dir / "out.vp6"), old);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureTest, testing::ValuesIn(kFailures),
                         [](const auto& p) { return std::string(p.param.Name); });

// A large existing target must be replaced by the finished movie, leaving only the input and the
// output in the folder.
TEST(TempFileTest, FinishedMovieReplacesTheTargetAndLeavesNothingElse)
{
    ScratchDir dir;
    WriteFile(dir / "in.avi", PlainAvi());
    WriteFile(dir / "out.vp6", std::vector<std::uint8_t>(100000, 0xEE));
    NullSink video, sound;
    moviemux::ConvertToMovie(video, sound, dir / "in.avi", moviemux::kNoAudio, dir / "out.vp6");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"in.avi", "out.vp6"}));
    const auto chunks = ReadEaChunks(ReadFile(dir / "out.vp6"));
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front().Id, ea::kMVhd);
    EXPECT_EQ(MovieFrames(chunks).size(), 6u);
}

TEST(TempFileTest, MissingInputOrOutputFolderWritesNothing)
{
    ScratchDir dir;
    WriteFile(dir / "in.avi", PlainAvi());
    const auto before = dir.Names();
    NullSink video, sound;
    // A missing output folder and a missing input must both throw MuxError and add no file. The
    // second error must name the input.
    EXPECT_THROW(moviemux::ConvertToMovie(video, sound, dir / "in.avi", moviemux::kNoAudio, dir / "no" / "out.vp6"),
                 moviemux::MuxError);
    try {
        moviemux::ConvertToMovie(video, sound, dir / "gone.avi", moviemux::kNoAudio, dir / "out.vp6");
        ADD_FAILURE() << "the conversion did not fail";
    } catch (const moviemux::MuxError& e) {
        EXPECT_NE(std::string(e.what()).find("gone.avi"), std::string::npos) << e.what();
    }
    EXPECT_EQ(dir.Names(), before);
}

// --- Progress ------------------------------------------------------------------------------------

TEST(ProgressTest, PositionsAreBytePositionsOfEachInputAndEndAtZero)
{
    ScratchDir dir;
    const auto avi = PlainAvi();
    // Nine data chunks outnumber the 6 frames, so the audio side must go on past the last frame.
    const auto audio = JoinChunks(MakeAudioStream(9));
    WriteFile(dir / "in.avi", avi);
    WriteFile(dir / "in.asf", audio);
    RecordingSink video, sound;
    moviemux::ConvertToMovie(video, sound, dir / "in.avi", dir / "in.asf", dir / "out.vp6");

    // Each sink gets exactly one maximum: its input file's size in bytes.
    EXPECT_EQ(video.Maxima, std::vector<std::uint64_t>{avi.size()});
    EXPECT_EQ(sound.Maxima, std::vector<std::uint64_t>{audio.size()});
    for (const RecordingSink* sink : {&video, &sound}) {
        // The positions rise, except the last one, which is the reset to 0 at the end; the loop
        // stops before it for that reason. No position exceeds the file size.
        ASSERT_GE(sink->Positions.size(), 6u);
        EXPECT_EQ(sink->Positions.back(), 0u);
        for (std::size_t i = 1; i + 1 < sink->Positions.size(); ++i)
            EXPECT_GE(sink->Positions[i], sink->Positions[i - 1]);
        // The maximum is taken over all positions, including the final 0.
        EXPECT_LE(*std::max_element(sink->Positions.begin(), sink->Positions.end()), sink->Maxima.front());
    }
    // The audio side gets to the end of its file: its leftover chunks were copied too.
    EXPECT_EQ(sound.Positions[sound.Positions.size() - 2], audio.size());
}

} // namespace

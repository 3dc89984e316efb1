// AVI and WAV layout: header offsets and values, chunk order, index entries, the index growing
// past its announced room, the size limit, and the WAV header.
#include "driver/RunError.h"
#include "support/RiffWalker.h"
#include "driver/AVISaver.h"
#include "driver/Outputs.h"
#include "support/ScratchDir.h"
#include "support/Files.h"

#include <gtest/gtest.h>

using namespace spoolcat;
using eatest::Bytes;
using eatest::FourCCAt;
using eatest::LE16;
using eatest::LE32;

namespace {

// Fills the video fields so OpenAvi writes "movie.avi"; MaxFrameSize 1234 is what the video stream
// header reports as its suggested buffer.
void SetMovie(TAVISaver& s, int width, int height, int rate, int scale, int frames)
{
    s.BaseName = "movie";
    s.HasVideo = true;
    s.FrameWidth = width;
    s.FrameHeight = height;
    s.FrameRate = rate;
    s.FrameScale = scale;
    s.FrameCount = frames;
    s.MaxFrameSize = 1234;
}

// Marks audio as supported 16-bit PCM with the given channels, rate and announced sample count.
void SetAudio(TAVISaver& s, int channels, int rate, int samples)
{
    s.AudioSupported = true;
    s.Channels = channels;
    s.BitsPerSample = 16;
    s.SampleRate = rate;
    s.SampleCount = samples;
}

// Fills the PCM buffer; PcmSize counts bytes, two for each sample.
void SetPcm(TAVISaver& s, std::vector<std::int16_t> samples)
{
    s.PcmBuffer = std::move(samples);
    s.PcmSize = static_cast<std::int32_t>(s.PcmBuffer.size() * 2);
}

// One idx1 entry with its chunk id as text, so vectors of entries compare directly and print
// readably when a check fails.
struct IndexEntry {
    std::string Id;
    std::uint32_t Flags, Offset, Size;
    bool operator==(const IndexEntry&) const = default;
};

// Reads back every idx1 entry of an AVI file, in file order.
std::vector<IndexEntry> Index(const Bytes& avi)
{
    std::vector<IndexEntry> entries;
    for (const ea::riff::IndexEntry& e : eatest::Idx1Entries(avi))
        entries.push_back({ea::FourCCText(e.ChunkId).data(), e.Flags, e.Offset, e.Size});
    return entries;
}

// Three bytes, an odd length, so the writer must pad the chunk to an even size.
const Bytes kOdd{9, 8, 7};

} // namespace

TEST(AviWriter, LayoutWithAndWithoutAudio)
{
    // hdrlSize is the size field of the "hdrl" list. moviHead is where the "movi" LIST chunk
    // begins, and moviStart is where its "movi" type sits.
    struct Case {
        bool audio;
        std::uint32_t hdrlSize, streams;
        std::size_t moviHead, moviStart;
    };
    // The audio stream list adds 102 bytes: 8 for its LIST header and 94 inside. That moves the
    // hdrl size from 192 to 294 and the movi list from 212 to 314.
    for (const Case& c : {Case{false, 192, 1, 212, 220}, Case{true, 294, 2, 314, 322}}) {
        SCOPED_TRACE(c.audio ? "with audio" : "without audio");
        eatest::ScratchDir dir;
        TAVISaver s;
        SetMovie(s, 320, 240, 15, 1, 1);
        if (c.audio)
            SetAudio(s, 1, 22050, 100);
        s.AudioChunkCount = c.audio ? 1 : 0;
        OpenAvi(s);
        // Index offsets are measured from the "movi" type, so the first chunk sits at offset 4.
        EXPECT_EQ(s.Avi->MoviStartPosition(), static_cast<std::int32_t>(c.moviStart));
        AddVideoFrame(s, kOdd, true);
        FinishFile(s);

        const Bytes avi = eatest::ReadFile("movie.avi");
        EXPECT_EQ(FourCCAt(avi, 0), "RIFF");
        // The RIFF size covers everything after the file's first eight bytes.
        EXPECT_EQ(LE32(avi, 4), avi.size() - 8);
        EXPECT_EQ(FourCCAt(avi, 8), "AVI ");
        EXPECT_EQ(FourCCAt(avi, 20), "hdrl");
        EXPECT_EQ(LE32(avi, 16), c.hdrlSize);
        EXPECT_EQ(FourCCAt(avi, 88), "LIST");
        EXPECT_EQ(LE32(avi, 92), 116u);
        EXPECT_EQ(FourCCAt(avi, 108), "vids");
        EXPECT_EQ(FourCCAt(avi, 112), "vp60");
        // The stream count in the main header: that header's data starts at 32, and the count is
        // 24 bytes in.
        EXPECT_EQ(LE32(avi, 24 + 8 + 24), c.streams);
        if (c.audio) {
            EXPECT_EQ(FourCCAt(avi, 212), "LIST");
            EXPECT_EQ(LE32(avi, 216), 94u);
            EXPECT_EQ(FourCCAt(avi, 220), "strl");
            EXPECT_EQ(FourCCAt(avi, 232), "auds");
        }
        EXPECT_EQ(FourCCAt(avi, c.moviHead), "LIST");
        EXPECT_EQ(FourCCAt(avi, c.moviHead + 8), "movi");
        // One 3-byte frame at offset 4 with flag 16, which the frame added as key gets.
        EXPECT_EQ(Index(avi), (std::vector<IndexEntry>{{"00dc", 16, 4, 3}}));
    }
}

TEST(AviWriter, HeaderValues)
{
    eatest::ScratchDir dir;
    TAVISaver s;
    SetMovie(s, 320, 240, 15, 1, 7);
    SetAudio(s, 2, 32000, 5000);
    s.AudioChunkCount = 3;
    OpenAvi(s);
    // 7 frames and 5000 samples announced; 3 frames and 1200 samples per channel written, which
    // the headers count in the end.
    for (int i = 0; i < 3; ++i)
        AddVideoFrame(s, Bytes{1, 2, 3}, i == 0);
    SetPcm(s, std::vector<std::int16_t>(2 * 1200, 9));
    AddAudioChunk(s);
    FinishFile(s);
    const Bytes avi = eatest::ReadFile("movie.avi");
    const std::size_t avih = 32, strh = 108, strf = 172, astrh = 232, astrf = 296;
    // 1000000 * scale / rate = 1000000 / 15, truncated to 66666.
    EXPECT_EQ(LE32(avi, avih + 0), 66666u);  // microseconds per frame
    EXPECT_EQ(LE32(avi, avih + 12), 16u);    // AVIF_HASINDEX
    // The frames actually written, not the 7 announced.
    EXPECT_EQ(LE32(avi, avih + 16), 3u);     // total frames
    EXPECT_EQ(LE32(avi, avih + 32), 320u);
    EXPECT_EQ(LE32(avi, avih + 36), 240u);
    EXPECT_EQ(LE32(avi, strh + 20), 1u);     // scale
    EXPECT_EQ(LE32(avi, strh + 24), 15u);    // rate
    EXPECT_EQ(LE32(avi, strh + 32), 3u);     // length
    EXPECT_EQ(LE32(avi, strh + 36), 1234u);  // suggested buffer
    EXPECT_EQ(LE16(avi, 160), 320u);         // rcFrame right, bottom
    EXPECT_EQ(LE16(avi, 162), 240u);
    EXPECT_EQ(LE32(avi, strf + 0), 40u);
    EXPECT_EQ(LE32(avi, strf + 4), 320u);
    EXPECT_EQ(LE32(avi, strf + 8), 240u);
    EXPECT_EQ(LE16(avi, strf + 12), 1u);
    EXPECT_EQ(LE16(avi, strf + 14), 24u);
    EXPECT_EQ(FourCCAt(avi, strf + 16), "VP60");
    // 320 * 240 * 3 bytes for one 24-bit frame.
    EXPECT_EQ(LE32(avi, strf + 20), 230400u);
    // Two channels of 16 bits give 4 bytes per block, and 32000 * 4 = 128000 bytes per second.
    EXPECT_EQ(LE32(avi, astrh + 20), 4u);      // block align
    EXPECT_EQ(LE32(avi, astrh + 24), 128000u);
    // 2400 samples over 2 channels make 1200 per channel, not the 5000 announced.
    EXPECT_EQ(LE32(avi, astrh + 32), 1200u);
    EXPECT_EQ(LE32(avi, astrh + 40), 0xFFFFFFFFu);
    EXPECT_EQ(LE32(avi, astrh + 44), 4u);
    EXPECT_EQ(LE16(avi, astrf + 0), 1u);
    EXPECT_EQ(LE16(avi, astrf + 2), 2u);
    EXPECT_EQ(LE32(avi, astrf + 4), 32000u);
    EXPECT_EQ(LE32(avi, astrf + 8), 128000u);
    EXPECT_EQ(LE16(avi, astrf + 12), 4u);
    EXPECT_EQ(LE16(avi, astrf + 14), 16u);
    EXPECT_EQ(LE16(avi, astrf + 16), 0u);
}

TEST(AviWriter, ChunksAndIndexInWritingOrder)
{
    eatest::ScratchDir dir;
    TAVISaver s;
    SetMovie(s, 64, 32, 25, 1, 1); // announces one frame and one audio chunk, gets more
    SetAudio(s, 1, 22050, 100);
    s.AudioChunkCount = 1;
    OpenAvi(s);
    AddVideoFrame(s, kOdd, true);
    SetPcm(s, {1, -2, 3});
    AddAudioChunk(s);
    AddVideoFrame(s, Bytes{5, 5, 5, 5}, false);
    SetPcm(s, {});
    AddAudioChunk(s);
    FinishFile(s);

    const Bytes avi = eatest::ReadFile("movie.avi");
    // Each chunk takes 8 header bytes plus its data padded to even. The 3-byte frame takes 12, so
    // the audio starts at 16. Three samples take 6 + 8 = 14, reaching 30, and the 4-byte frame
    // takes 12, reaching 42. The empty audio chunk still gets an entry, and only the non-key frame
    // has flag 0.
    const std::vector<IndexEntry> expected{
        {"00dc", 16, 4, 3}, {"01wb", 16, 16, 6}, {"00dc", 0, 30, 4}, {"01wb", 16, 42, 0}};
    EXPECT_EQ(Index(avi), expected);
    for (const IndexEntry& e : expected) {
        // 322 is where the "movi" type sits when audio is present, and the index offsets count
        // from there.
        EXPECT_EQ(FourCCAt(avi, 322 + e.Offset), e.Id);
        EXPECT_EQ(LE32(avi, 322 + e.Offset + 4), e.Size);
    }
    // The pad byte that follows the 3-byte frame's data must be zero.
    EXPECT_EQ(avi[322 + 4 + 8 + 3], 0); // pad after the odd frame
    EXPECT_EQ(LE16(avi, 322 + 16 + 8 + 2), static_cast<std::uint16_t>(-2));
    const auto movi = eatest::FindChunk(avi, 12, avi.size(), "LIST", "movi");
    ASSERT_TRUE(movi);
    // The list size counts the "movi" type and the four padded chunks: 4 + 12 + 14 + 12 + 8 = 50.
    EXPECT_EQ(movi->Size, 4u + 12 + 14 + 12 + 8);
}

TEST(AviWriter, NothingAnnouncedAndNothingWritten)
{
    eatest::ScratchDir dir;
    TAVISaver s;
    SetMovie(s, 64, 32, 25, 1, 0);
    // OpenAvi stores a negative audio chunk count back as 0.
    s.AudioChunkCount = -1;
    OpenAvi(s);
    EXPECT_EQ(s.AudioChunkCount, 0);
    FinishFile(s);
    const Bytes avi = eatest::ReadFile("movie.avi");
    // 212 bytes of headers, then the 12-byte "movi" list holding only its header and type.
    ASSERT_EQ(avi.size(), 224u); // ends with the empty "movi" list, no "idx1"
    EXPECT_EQ(LE32(avi, 216), 4u);
}

TEST(AviWriter, ZeroFrameRateFailsBeforeTheFileExists)
{
    eatest::ScratchDir dir;
    TAVISaver s;
    SetMovie(s, 64, 32, 0, 1, 1);
    // A zero frame rate throws RunError, and the file must not be created at all.
    EXPECT_THROW(OpenAvi(s), RunError);
    EXPECT_FALSE(std::filesystem::exists("movie.avi"));
}

TEST(AviWriter, SizeLimitLeavesACompleteFile)
{
    eatest::ScratchDir dir;
    TAVISaver s;
    SetMovie(s, 64, 32, 25, 1, 100);
    s.AudioChunkCount = 0;
    // Only 400 bytes of output are allowed. Each 20-byte frame takes 28 bytes in the movi list, so
    // the limit is reached long before 100 frames.
    s.OutputLimit = 400;
    OpenAvi(s);
    const Bytes frame(20, 0xAB);
    int written = 0;
    try {
        // written counts only calls that returned, so it stops at the frame that threw.
        for (; written < 100; ++written)
            AddVideoFrame(s, frame, written == 0);
        FAIL() << "no limit reached";
    } catch (const RunError&) {
    }
    // After the failed frame, AbandonFile still closes the file with consistent sizes and an index
    // entry for every frame accepted.
    AbandonFile(s);
    const Bytes avi = eatest::ReadFile("movie.avi");
    EXPECT_LE(avi.size(), 400u);
    EXPECT_EQ(LE32(avi, 4), avi.size() - 8);
    EXPECT_EQ(Index(avi).size(), static_cast<std::size_t>(written));
    EXPECT_GT(written, 0);
}

TEST(WavWriter, HeaderAndData)
{
    struct Case {
        int channels, rate;
        std::uint32_t avgBytes;
        std::uint16_t align;
    };
    // avgBytes = rate * channels * 2 and align = channels * 2: 22050 * 2 = 44100, and 32000 * 4 =
    // 128000.
    for (const Case& c : {Case{1, 22050, 44100, 2}, Case{2, 32000, 128000, 4}}) {
        eatest::ScratchDir dir;
        TAVISaver s;
        s.BaseName = "sound";
        SetAudio(s, c.channels, c.rate, 0);
        OpenWav(s);
        SetPcm(s, {1, 2});
        AppendPcm(s);
        // An empty buffer appends nothing, as the data size of 8 below shows.
        SetPcm(s, {});
        AppendPcm(s);
        SetPcm(s, {-3, 4});
        AppendPcm(s);
        FinishFile(s);
        const Bytes wav = eatest::ReadFile("sound.wav");
        // The header is 46 bytes: RIFF 12, "fmt " 8 + 18, "data" 8. The data is four samples of 2
        // bytes.
        ASSERT_EQ(wav.size(), 46u + 8);
        EXPECT_EQ(FourCCAt(wav, 0), "RIFF");
        EXPECT_EQ(LE32(wav, 4), 46u);
        EXPECT_EQ(FourCCAt(wav, 8), "WAVE");
        EXPECT_EQ(FourCCAt(wav, 12), "fmt ");
        // An 18-byte format body: the 16 PCM bytes plus a zero extra-size field at offset 36.
        EXPECT_EQ(LE32(wav, 16), 18u);
        EXPECT_EQ(LE16(wav, 20), 1u);
        EXPECT_EQ(LE16(wav, 22), c.channels);
        EXPECT_EQ(LE32(wav, 24), static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(LE32(wav, 28), c.avgBytes);
        EXPECT_EQ(LE16(wav, 32), c.align);
        EXPECT_EQ(LE16(wav, 34), 16u);
        EXPECT_EQ(LE16(wav, 36), 0u);
        EXPECT_EQ(FourCCAt(wav, 38), "data");
        EXPECT_EQ(LE32(wav, 42), 8u);
        // The samples of both non-empty appends, in order.
        EXPECT_EQ(eatest::Samples(Bytes(wav.begin() + 46, wav.end())), (std::vector<std::int16_t>{1, 2, -3, 4}));
    }
}

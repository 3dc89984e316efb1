// The RIFF, AVI and WAV vocabulary: every layout loads and stores each of its bytes, each field
// sits where AVI and WAV files keep it, and the chunk ids, key-frame marks and pad rule.
#include "riff/Avi.h"
#include "riff/Wave.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ea::riff;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Byte i is 0x11 + 7*i, kept to 8 bits: 0x11, 0x18, 0x1F and so on. Because 7 is odd, no two of
// the first 256 bytes are equal. A field that drops, repeats or swaps a byte then changes what
// gets stored.
template <std::size_t N>
std::array<std::uint8_t, N> DistinctBytes()
{
    std::array<std::uint8_t, N> b{};
    for (std::size_t i = 0; i < N; ++i)
        b[i] = static_cast<std::uint8_t>(0x11 + 7 * i);
    return b;
}

// An empty typed fixture, so each layout in Layouts runs the same body. Each layout must offer
// kBytes, Load, ToBytes and ==.
template <typename Layout>
class LayoutTest : public testing::Test {};

using Layouts = testing::Types<ChunkHead, ListHead, MainHeader, StreamHeader, BitmapInfoHeader, WaveFormat,
                               IndexEntry, ExtendedHeader, IndexHeader, SuperIndexEntry, StandardIndexEntry>;
TYPED_TEST_SUITE(LayoutTest, Layouts);

// Bytes that differ everywhere come back unchanged: every byte belongs to exactly one field, and
// storing what was loaded loads the same values again.
TYPED_TEST(LayoutTest, StoreGivesBackEveryByteLoaded)
{
    // The array is exactly as long as the layout's stored form.
    const auto bytes = DistinctBytes<TypeParam::kBytes>();
    const TypeParam loaded = TypeParam::Load(bytes);
    // If a byte were skipped or shared by two fields, it would not come back as it went in.
    EXPECT_EQ(ToBytes(loaded), bytes);
    // Loading the stored bytes again must equal the first load, so == has to compare every field
    // that storing writes.
    EXPECT_EQ(TypeParam::Load(ToBytes(loaded)), loaded);
    // The distinct bytes cannot all match the constructed defaults, so Load really reads its
    // input.
    EXPECT_FALSE(loaded == TypeParam{});
}

// One field's expected place: the default layout stored before and after the field is set to
// Value, and the Offset and Width (in bytes) it must take.
struct FieldCase {
    std::string Name;
    Bytes Stored;  // the layout with this field set to Value
    Bytes Default; // the layout as constructed
    std::size_t Offset;
    std::size_t Width;
    std::uint64_t Value;
};

// Sets a single member through a pointer to member on a fresh layout and stores the layout both
// before and after. The test can then see which bytes changed.
template <typename Layout, typename Field>
FieldCase At(const char* layout, const char* field, Field Layout::*member, std::size_t offset, std::size_t width)
{
    // The mask keeps `width` low bytes of the pattern: width 4 gives 0xB5A69788, width 2 gives
    // 0x9788, width 1 gives 0x88. For width 8 the 0 - 1 wraps to all ones, keeping the whole value
    // without shifting by 64, which would be undefined.
    const std::uint64_t value = 0xF1E2D3C4B5A69788ull & ((width == 8 ? 0 : (1ull << (8 * width))) - 1);
    Layout l{};
    const auto before = ToBytes(l);
    l.*member = static_cast<Field>(value);
    const auto after = ToBytes(l);
    // The stored arrays are copied into vectors, so cases from layouts of different sizes fit in
    // one list.
    return {std::string(layout) + "." + field, Bytes(after.begin(), after.end()), Bytes(before.begin(), before.end()),
            offset, width, value};
}

// Where the files keep each field: the AVI stream header fields that the movie builder reads
// (file offsets 112 to 163 are strh offsets 4 to 55), the main header, the formats, the indexes.
std::vector<FieldCase> FieldCases()
{
    // Offsets count from the start of each layout's own stored bytes, not from the file.
    return {
        At("ChunkHead", "Id", &ChunkHead::Id, 0, 4),
        At("ChunkHead", "Size", &ChunkHead::Size, 4, 4),
        At("ListHead", "Size", &ListHead::Size, 4, 4),
        At("ListHead", "Type", &ListHead::Type, 8, 4),
        At("MainHeader", "MicroSecPerFrame", &MainHeader::MicroSecPerFrame, 0, 4),
        At("MainHeader", "Flags", &MainHeader::Flags, 12, 4),
        At("MainHeader", "TotalFrames", &MainHeader::TotalFrames, 16, 4),
        At("MainHeader", "Streams", &MainHeader::Streams, 24, 4),
        At("MainHeader", "SuggestedBufferSize", &MainHeader::SuggestedBufferSize, 28, 4),
        At("MainHeader", "Width", &MainHeader::Width, 32, 4),
        At("MainHeader", "Height", &MainHeader::Height, 36, 4),
        At("StreamHeader", "Type", &StreamHeader::Type, 0, 4),
        At("StreamHeader", "Handler", &StreamHeader::Handler, 4, 4),
        At("StreamHeader", "Language", &StreamHeader::Language, 14, 2),
        At("StreamHeader", "InitialFrames", &StreamHeader::InitialFrames, 16, 4),
        At("StreamHeader", "Scale", &StreamHeader::Scale, 20, 4),
        At("StreamHeader", "Rate", &StreamHeader::Rate, 24, 4),
        At("StreamHeader", "Length", &StreamHeader::Length, 32, 4),
        At("StreamHeader", "SuggestedBufferSize", &StreamHeader::SuggestedBufferSize, 36, 4),
        At("StreamHeader", "Quality", &StreamHeader::Quality, 40, 4),
        At("StreamHeader", "SampleSize", &StreamHeader::SampleSize, 44, 4),
        At("StreamHeader", "FrameLeft", &StreamHeader::FrameLeft, 48, 2),
        At("StreamHeader", "FrameTop", &StreamHeader::FrameTop, 50, 2),
        At("StreamHeader", "FrameRight", &StreamHeader::FrameRight, 52, 2),
        At("StreamHeader", "FrameBottom", &StreamHeader::FrameBottom, 54, 2),
        At("BitmapInfoHeader", "Width", &BitmapInfoHeader::Width, 4, 4),
        At("BitmapInfoHeader", "Height", &BitmapInfoHeader::Height, 8, 4),
        At("BitmapInfoHeader", "BitCount", &BitmapInfoHeader::BitCount, 14, 2),
        At("BitmapInfoHeader", "Compression", &BitmapInfoHeader::Compression, 16, 4),
        At("BitmapInfoHeader", "SizeImage", &BitmapInfoHeader::SizeImage, 20, 4),
        At("BitmapInfoHeader", "ClrImportant", &BitmapInfoHeader::ClrImportant, 36, 4),
        At("WaveFormat", "Channels", &WaveFormat::Channels, 2, 2),
        At("WaveFormat", "SamplesPerSec", &WaveFormat::SamplesPerSec, 4, 4),
        At("WaveFormat", "AvgBytesPerSec", &WaveFormat::AvgBytesPerSec, 8, 4),
        At("WaveFormat", "BlockAlign", &WaveFormat::BlockAlign, 12, 2),
        At("WaveFormat", "BitsPerSample", &WaveFormat::BitsPerSample, 14, 2),
        At("WaveFormat", "ExtraBytes", &WaveFormat::ExtraBytes, 16, 2),
        At("IndexEntry", "Flags", &IndexEntry::Flags, 4, 4),
        At("IndexEntry", "Offset", &IndexEntry::Offset, 8, 4),
        At("IndexEntry", "Size", &IndexEntry::Size, 12, 4),
        At("IndexHeader", "LongsPerEntry", &IndexHeader::LongsPerEntry, 0, 2),
        At("IndexHeader", "SubType", &IndexHeader::SubType, 2, 1),
        At("IndexHeader", "Type", &IndexHeader::Type, 3, 1),
        At("IndexHeader", "EntriesInUse", &IndexHeader::EntriesInUse, 4, 4),
        At("IndexHeader", "ChunkId", &IndexHeader::ChunkId, 8, 4),
        At("IndexHeader", "BaseOffset", &IndexHeader::BaseOffset, 12, 8),
        At("SuperIndexEntry", "Offset", &SuperIndexEntry::Offset, 0, 8),
        At("SuperIndexEntry", "Size", &SuperIndexEntry::Size, 8, 4),
        At("SuperIndexEntry", "Duration", &SuperIndexEntry::Duration, 12, 4),
        At("StandardIndexEntry", "Size", &StandardIndexEntry::Size, 4, 4),
    };
}

// The value is rebuilt from the stored bytes, low byte first, so the test checks both the offset
// and the byte order.
TEST(RiffLayoutFields, EachFieldAtItsOffsetLittleEndian)
{
    for (const FieldCase& c : FieldCases()) {
        SCOPED_TRACE(c.Name);
        // Keeps the reads below inside the stored bytes if a case names an offset past the
        // layout's end.
        ASSERT_LE(c.Offset + c.Width, c.Stored.size());
        std::uint64_t stored = 0;
        for (std::size_t i = 0; i < c.Width; ++i)
            stored |= std::uint64_t{c.Stored[c.Offset + i]} << (8 * i);
        EXPECT_EQ(stored, c.Value);
        // Nothing else moved.
        for (std::size_t i = 0; i < c.Stored.size(); ++i) {
            // Only bytes outside the field are compared with the defaults. A field that is wider
            // than listed, or that overlaps a neighbour, fails with the byte's index.
            if (i < c.Offset || i >= c.Offset + c.Width) {
                EXPECT_EQ(c.Stored[i], c.Default[i]) << "byte " << i;
            }
        }
    }
}

TEST(RiffLayoutFields, DefaultsAreTheWrittenConstants)
{
    // A fresh layout already says what every writer of it puts there.
    EXPECT_EQ(ToBytes(ListHead{kLIST, 4, kMovi}), (std::array<std::uint8_t, 12>{'L', 'I', 'S', 'T', 4, 0, 0, 0, 'm', 'o', 'v', 'i'}));
    // A bitmap header's Size starts as its own stored length.
    EXPECT_EQ(BitmapInfoHeader{}.Size, BitmapInfoHeader::kBytes);
    EXPECT_EQ(BitmapInfoHeader{}.Planes, 1);
    EXPECT_EQ(WaveFormat{}.FormatTag, kWaveFormatPcm);
}

// A stream chunk id is the stream number as two decimal digits followed by the two-letter kind, so
// 12 gives "12dc" and kMaxStreamNumber gives "99wb". Standard index ids put "ix" before the same
// two digits.
TEST(RiffVocabulary, StreamChunkIds)
{
    struct Case {
        FourCC Id;
        const char* Text;
    };
    // EXPECT_STREQ reads FourCCText's data() as a zero-terminated string.
    for (const Case& c : {Case{StreamChunkId(0, kCompressedVideo), "00dc"}, Case{StreamChunkId(1, kAudioData), "01wb"},
                          Case{StreamChunkId(12, kCompressedVideo), "12dc"},
                          Case{StreamChunkId(kMaxStreamNumber, kAudioData), "99wb"}, Case{StandardIndexId(0), "ix00"},
                          Case{StandardIndexId(1), "ix01"}, Case{kAVI, "AVI "}, Case{kFmt, "fmt "}, Case{kRec, "rec "}})
        EXPECT_STREQ(ea::FourCCText(c.Id).data(), c.Text);
}

TEST(RiffVocabulary, KeyFrameMarks)
{
    // "idx1" marks a key frame by a flag among others; a standard index by a clear top size bit.
    EXPECT_TRUE((IndexEntry{0, kAviifKeyframe | kAviifNoTime, 0, 0}.IsKeyFrame()));
    // Other flags, even list and no-time together, do not make a key frame without the key-frame
    // flag.
    EXPECT_FALSE((IndexEntry{0, kAviifNoTime | kAviifList, 0, 0}.IsKeyFrame()));
    // Setting kDeltaFrameBit marks a delta frame, and PayloadSize masks that bit off again,
    // leaving 5.
    const StandardIndexEntry delta{8, 5 | StandardIndexEntry::kDeltaFrameBit};
    EXPECT_FALSE(delta.IsKeyFrame());
    EXPECT_EQ(delta.PayloadSize(), 5u);
    // With every lower bit set but the top bit clear, the entry is still a key frame, so only the
    // top bit decides.
    EXPECT_TRUE((StandardIndexEntry{8, 0x7FFFFFFF}.IsKeyFrame()));
}

// RIFF payloads are followed by one pad byte when their size is odd.
TEST(RiffVocabulary, PayloadsPadToEvenLengths)
{
    struct Case {
        std::uint64_t Size, Padded;
    };
    // 0xFFFFFFFF pads to 0x100000000, so the padded size is 64-bit and does not wrap to 0.
    for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{5, 6}, Case{6, 6}, Case{0xFFFFFFFF, 0x100000000}}) {
        EXPECT_EQ(PaddedSize(c.Size), c.Padded) << c.Size;
        if (c.Size <= 0xFFFFFFFF) {
            // PaddedPayload works from the 32-bit Size and must give the same 64-bit result as
            // PaddedSize.
            EXPECT_EQ((ChunkHead{kJUNK, static_cast<std::uint32_t>(c.Size)}.PaddedPayload()), c.Padded);
        }
    }
}

} // namespace

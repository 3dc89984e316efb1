// The container's byte-level helpers: codes, chunk heads and the movie header round trip.
#include "ea/Container.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ea;

TEST(FourCCTest, FirstCharacterIsLowestByte)
{
    // The first character is the lowest byte, so storing the code little-endian gives the
    // characters in their written order.
    const FourCC id = MakeFourCC("SCHl");
    EXPECT_EQ(id & 0xFF, static_cast<FourCC>('S'));
    EXPECT_EQ(id >> 24, static_cast<FourCC>('l'));
    std::uint8_t bytes[4];
    StoreLE32(bytes, id);
    EXPECT_EQ(0, std::memcmp(bytes, "SCHl", 4));
    EXPECT_STREQ(FourCCText(id).data(), "SCHl");
}

TEST(ChunkHeaderTest, SizeIsLittleEndianWholeChunk)
{
    // The size bytes 09 01 00 80 read little-endian give 0x80000109. The set top bit checks that
    // the size is read as unsigned.
    const std::uint8_t raw[8] = {'S', 'C', 'D', 'l', 0x09, 0x01, 0x00, 0x80};
    const ChunkHeader h = ChunkHeader::Load(raw);
    EXPECT_EQ(h.id, kSCDl);
    EXPECT_EQ(h.size, 0x80000109u);
    std::uint8_t back[8];
    // Storing the loaded head must give back the same 8 bytes.
    h.Store(back);
    EXPECT_EQ(0, std::memcmp(raw, back, 8));
}

TEST(MovieHeaderTest, ChunkLayoutAndUnsignedFields)
{
    MovieHeader h;
    h.CodecTag = MakeFourCC("VP60");
    // A width of 0xFFFF fills its 16-bit field and must read back as 65535, not as a negative
    // number.
    h.FrameWidth = 0xFFFF;
    h.FrameHeight = 240;
    h.FrameCount = 80;
    h.MaxFrameSize = 12345;
    h.FrameRate = 15;
    h.FrameScale = 1;
    const auto chunk = h.ToChunk();
    // The head size 32 counts the whole chunk. Width and height take two bytes each, and the other
    // fields four, so 12345 is 39 30 00 00.
    const std::uint8_t expected[32] = {'M', 'V', 'h', 'd', 32, 0, 0, 0, 'V', 'P', '6', '0', 0xFF, 0xFF, 240, 0,
                                       80, 0, 0, 0, 0x39, 0x30, 0, 0, 15, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(chunk.data(), expected, 32));
    // LoadPayload starts after the 8-byte head.
    const MovieHeader back = MovieHeader::LoadPayload(chunk.data() + 8);
    EXPECT_EQ(back.FrameWidth, 65535);
    EXPECT_EQ(back.FrameHeight, 240);
    EXPECT_EQ(back.FrameCount, 80u);
    EXPECT_EQ(back.MaxFrameSize, 12345u);
    EXPECT_EQ(back.FrameRate, 15u);
    EXPECT_EQ(back.FrameScale, 1u);
    EXPECT_EQ(back.CodecTag, h.CodecTag);
}

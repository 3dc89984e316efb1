// The EA media container: chunk heads, chunk ids and the movie header record.
// Shared by the decoder (which reads movies and audio streams) and the movie builder (which writes them).
#pragma once

#include "ea/ByteOrder.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ea {

// A four-character code held as a number whose lowest byte is the first character,
// so that storing it little-endian writes the characters in order.
using FourCC = std::uint32_t;

constexpr FourCC MakeFourCC(char a, char b, char c, char d) noexcept
{
    return static_cast<FourCC>(static_cast<std::uint8_t>(a)) |
           (static_cast<FourCC>(static_cast<std::uint8_t>(b)) << 8) |
           (static_cast<FourCC>(static_cast<std::uint8_t>(c)) << 16) |
           (static_cast<FourCC>(static_cast<std::uint8_t>(d)) << 24);
}

constexpr FourCC MakeFourCC(std::string_view s) noexcept
{
    return MakeFourCC(s[0], s[1], s[2], s[3]);
}

constexpr FourCC LoadFourCC(const std::uint8_t* p) noexcept { return LoadLE32(p); }

// The four characters of a code, for messages and tests.
inline std::array<char, 5> FourCCText(FourCC id) noexcept
{
    return {static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
            static_cast<char>((id >> 16) & 0xFF), static_cast<char>(id >> 24), '\0'};
}

// Chunk ids of the container.
inline constexpr FourCC kMVhd = MakeFourCC("MVhd"); // movie header, 24-byte payload
inline constexpr FourCC kMV0K = MakeFourCC("MV0K"); // VP6 key frame
inline constexpr FourCC kMV0F = MakeFourCC("MV0F"); // VP6 delta frame
inline constexpr FourCC kSCHl = MakeFourCC("SCHl"); // audio stream header
inline constexpr FourCC kSCCl = MakeFourCC("SCCl"); // audio chunk count
inline constexpr FourCC kSCDl = MakeFourCC("SCDl"); // audio data
inline constexpr FourCC kSCLl = MakeFourCC("SCLl"); // audio chunk nobody reads
inline constexpr FourCC kSCEl = MakeFourCC("SCEl"); // audio stream end

// Audio header markers at the start of an SCHl payload.
inline constexpr FourCC kGSTR = MakeFourCC("GSTR");
inline constexpr FourCC kPT00 = MakeFourCC('P', 'T', '\0', '\0');

// Chunk head: id, then the size of the whole chunk (head included), little-endian.
struct ChunkHeader {
    FourCC id = 0;
    std::uint32_t size = 0;

    static constexpr std::size_t kBytes = 8;

    static constexpr ChunkHeader Load(const std::uint8_t* p) noexcept
    {
        return {LoadFourCC(p), LoadLE32(p + 4)};
    }
    constexpr void Store(std::uint8_t* p) const noexcept
    {
        StoreLE32(p, id);
        StoreLE32(p + 4, size);
    }
};

// The MVhd record. Frames per second are FrameRate / FrameScale.
struct MovieHeader {
    FourCC CodecTag = 0;
    std::uint16_t FrameWidth = 0;
    std::uint16_t FrameHeight = 0;
    std::uint32_t FrameCount = 0;
    std::uint32_t MaxFrameSize = 0;
    std::uint32_t FrameRate = 0;
    std::uint32_t FrameScale = 0;

    static constexpr std::size_t kPayloadBytes = 24;
    static constexpr std::size_t kChunkBytes = ChunkHeader::kBytes + kPayloadBytes; // 32

    // Reads the 24 payload bytes; the caller guarantees they are there.
    static constexpr MovieHeader LoadPayload(const std::uint8_t* p) noexcept
    {
        MovieHeader h;
        h.CodecTag = LoadFourCC(p);
        h.FrameWidth = LoadLE16(p + 4);
        h.FrameHeight = LoadLE16(p + 6);
        h.FrameCount = LoadLE32(p + 8);
        h.MaxFrameSize = LoadLE32(p + 12);
        h.FrameRate = LoadLE32(p + 16);
        h.FrameScale = LoadLE32(p + 20);
        return h;
    }

    // Writes the whole 32-byte MVhd chunk.
    constexpr std::array<std::uint8_t, kChunkBytes> ToChunk() const noexcept
    {
        std::array<std::uint8_t, kChunkBytes> b{};
        ChunkHeader{kMVhd, static_cast<std::uint32_t>(kChunkBytes)}.Store(b.data());
        StoreLE32(b.data() + 8, CodecTag);
        StoreLE16(b.data() + 12, FrameWidth);
        StoreLE16(b.data() + 14, FrameHeight);
        StoreLE32(b.data() + 16, FrameCount);
        StoreLE32(b.data() + 20, MaxFrameSize);
        StoreLE32(b.data() + 24, FrameRate);
        StoreLE32(b.data() + 28, FrameScale);
        return b;
    }
};

} // namespace ea

// RIFF chunks: the 8-byte chunk head, the 12-byte list head, the pad rule, and the sequential
// little-endian field access that every fixed layout of AVI and WAV files is loaded and stored with.
#pragma once

#include "ea/ByteOrder.h"
#include "ea/Container.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ea::riff {

using ea::FourCC;
using ea::MakeFourCC;

inline constexpr FourCC kRIFF = MakeFourCC("RIFF"); // the file's outer chunk: form type, then chunks
inline constexpr FourCC kLIST = MakeFourCC("LIST"); // a chunk holding a list type and chunks
inline constexpr FourCC kJUNK = MakeFourCC("JUNK"); // filler that readers step over

// Where the chunk after a payload of this size starts, counted from the payload: payloads are
// padded to an even length and the size counts no pad byte.
constexpr std::uint64_t PaddedSize(std::uint64_t size) noexcept
{
    return size + (size & 1u);
}

// Reads the fields of a fixed layout front to back, little-endian.
class FieldReader {
public:
    constexpr explicit FieldReader(std::span<const std::uint8_t> bytes) noexcept : p_(bytes.data()) {}

    constexpr std::uint8_t U8() noexcept { return *p_++; }
    constexpr std::uint16_t U16() noexcept { return Take(LoadLE16(p_), 2); }
    constexpr std::uint32_t U32() noexcept { return Take(LoadLE32(p_), 4); }
    constexpr std::uint64_t U64() noexcept { return Take(LoadLE64(p_), 8); }
    constexpr std::int32_t I32() noexcept { return static_cast<std::int32_t>(U32()); }

private:
    template <typename T>
    constexpr T Take(T value, std::size_t bytes) noexcept
    {
        p_ += bytes;
        return value;
    }

    const std::uint8_t* p_;
};

// Writes the fields of a fixed layout front to back, little-endian.
class FieldWriter {
public:
    constexpr explicit FieldWriter(std::span<std::uint8_t> bytes) noexcept : p_(bytes.data()) {}

    constexpr FieldWriter& U8(std::uint8_t v) noexcept
    {
        *p_++ = v;
        return *this;
    }
    constexpr FieldWriter& U16(std::uint16_t v) noexcept
    {
        StoreLE16(p_, v);
        p_ += 2;
        return *this;
    }
    constexpr FieldWriter& U32(std::uint32_t v) noexcept
    {
        StoreLE32(p_, v);
        p_ += 4;
        return *this;
    }
    constexpr FieldWriter& U64(std::uint64_t v) noexcept
    {
        StoreLE64(p_, v);
        p_ += 8;
        return *this;
    }
    constexpr FieldWriter& I32(std::int32_t v) noexcept { return U32(static_cast<std::uint32_t>(v)); }

private:
    std::uint8_t* p_;
};

// What every layout below has: kBytes, Load from exactly kBytes bytes, Store into them, and the
// stored bytes as an array.
template <typename Layout>
constexpr std::array<std::uint8_t, Layout::kBytes> ToBytes(const Layout& layout) noexcept
{
    std::array<std::uint8_t, Layout::kBytes> bytes{};
    layout.Store(bytes);
    return bytes;
}

// A chunk head: id, then the number of payload bytes that follow (head and pad not counted).
struct ChunkHead {
    FourCC Id = 0;
    std::uint32_t Size = 0;

    static constexpr std::size_t kBytes = 8;
    constexpr bool operator==(const ChunkHead&) const noexcept = default;

    static constexpr ChunkHead Load(std::span<const std::uint8_t, kBytes> b) noexcept
    {
        FieldReader r(b);
        ChunkHead h;
        h.Id = r.U32();
        h.Size = r.U32();
        return h;
    }
    constexpr void Store(std::span<std::uint8_t, kBytes> b) const noexcept { FieldWriter(b).U32(Id).U32(Size); }

    // Payload plus pad: the distance from the end of this head to the next chunk's head.
    constexpr std::uint64_t PaddedPayload() const noexcept { return PaddedSize(Size); }
};

// The head of a "RIFF" or "LIST" chunk with its form or list type, which the size counts.
struct ListHead {
    FourCC Id = kLIST;
    std::uint32_t Size = 4;
    FourCC Type = 0;

    static constexpr std::size_t kBytes = 12;
    constexpr bool operator==(const ListHead&) const noexcept = default;
    static constexpr std::uint32_t kTypeBytes = 4;

    static constexpr ListHead Load(std::span<const std::uint8_t, kBytes> b) noexcept
    {
        FieldReader r(b);
        ListHead h;
        h.Id = r.U32();
        h.Size = r.U32();
        h.Type = r.U32();
        return h;
    }
    constexpr void Store(std::span<std::uint8_t, kBytes> b) const noexcept
    {
        FieldWriter(b).U32(Id).U32(Size).U32(Type);
    }

    constexpr bool IsList() const noexcept { return Id == kRIFF || Id == kLIST; }
};

} // namespace ea::riff

// Little- and big-endian loads and stores over byte views.
// Every multi-byte number in the EA container, AVI and WAV files goes through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ea {

constexpr std::uint16_t LoadLE16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t LoadLE32(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::uint64_t LoadLE64(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint64_t>(LoadLE32(p)) | (static_cast<std::uint64_t>(LoadLE32(p + 4)) << 32);
}

constexpr std::uint16_t LoadBE16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

constexpr std::uint32_t LoadBE32(const std::uint8_t* p) noexcept
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// Any number of bytes as one big-endian number: beyond four, only the last four count; none gives 0.
constexpr std::uint32_t LoadBE(std::span<const std::uint8_t> bytes) noexcept
{
    std::uint32_t v = 0;
    for (const std::uint8_t b : bytes)
        v = (v << 8) | b;
    return v;
}

constexpr void StoreLE16(std::uint8_t* p, std::uint16_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void StoreLE32(std::uint8_t* p, std::uint32_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// v big-endian in all of `bytes`: the last four hold its bytes, any in front of them 0.
constexpr void StoreBE(std::span<std::uint8_t> bytes, std::uint32_t v) noexcept
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t shift = 8 * (bytes.size() - 1 - i);
        bytes[i] = static_cast<std::uint8_t>(shift >= 32 ? 0u : v >> shift);
    }
}

constexpr void StoreLE64(std::uint8_t* p, std::uint64_t v) noexcept
{
    StoreLE32(p, static_cast<std::uint32_t>(v));
    StoreLE32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

constexpr std::uint32_t ByteSwap32(std::uint32_t v) noexcept
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Span forms: the caller guarantees the span holds the bytes read.
inline std::uint32_t LoadLE32(std::span<const std::uint8_t> s, std::size_t at) noexcept
{
    return LoadLE32(s.data() + at);
}
inline std::uint16_t LoadLE16(std::span<const std::uint8_t> s, std::size_t at) noexcept
{
    return LoadLE16(s.data() + at);
}

// The first four bytes little-endian; bytes that a shorter view lacks read as 0.
constexpr std::uint32_t LoadLE32OrZero(std::span<const std::uint8_t> s) noexcept
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && i < s.size(); ++i)
        v |= static_cast<std::uint32_t>(s[i]) << (8 * i);
    return v;
}

} // namespace ea

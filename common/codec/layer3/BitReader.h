// The bit reader that every stage of the Layer III decoder reads a granule with:
// a byte view, a bit position and the view's end as the limit. Bits past the limit read
// as zeros while the position still advances, so a stage checks for overrun once, at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace layer3 {

class BitReader {
public:
    // Reading starts at the first bit of `data`; nothing outside `data` is ever read.
    void StartBits(std::span<const std::uint8_t> data) noexcept
    {
        data_ = data;
        position_ = 0;
    }

    // The next n bits (0..32) as an unsigned number, most significant bit first.
    std::uint32_t GetBits(unsigned n) noexcept
    {
        const std::uint32_t v = PeekBits(n);
        position_ += n;
        return v;
    }

    std::uint32_t PeekBits(unsigned n) const noexcept { return n == 0 ? 0 : Peek32() >> (32 - n); }

    void DropBits(unsigned n) noexcept { position_ += n; }

    // Bits consumed since StartBits.
    std::size_t BitPosition() const noexcept { return position_; }

    void SeekBits(std::size_t position) noexcept { position_ = position; }

    void SkipBits(std::size_t n) noexcept { position_ += n; }

    // The bytes being read, for a stage that reads through a cache of its own and then hands
    // the exact position back with SeekBits.
    std::span<const std::uint8_t> Data() const noexcept { return data_; }

    // True once more bits were taken than the view holds.
    bool Overrun() const noexcept { return position_ > data_.size() * 8; }

    // The 32 bits from the position on, left-aligned, zeros past the limit.
    std::uint32_t Peek32() const noexcept
    {
        const std::size_t byte = position_ >> 3;
        const std::size_t size = data_.size();
        const std::uint8_t* p = data_.data();
        std::uint64_t w = 0;
        if (byte + 8 <= size) {
            for (std::size_t i = 0; i < 8; ++i)
                w = (w << 8) | p[byte + i];
        } else {
            for (std::size_t i = 0; i < 8; ++i)
                w = (w << 8) | (byte + i < size ? p[byte + i] : 0u);
        }
        return static_cast<std::uint32_t>((w << (position_ & 7)) >> 32);
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
};

} // namespace layer3

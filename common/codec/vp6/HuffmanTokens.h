// Huffman-coded DCT tokens, the form a frame may choose for its coefficient partition instead of
// range coding. The codes are built each frame from the same probabilities the range coder would
// use: every node of the token tree splits its count (256 at the root) by its probability, and
// the leaves' counts make a Huffman code. Runs of blocks whose DC, or whose AC coefficients, are
// all zero are sent once for the blocks that follow instead of a token per block.
#pragma once

#include "codec/vp6/Models.h"
#include "codec/vp6/Tokens.h"

#include <array>
#include <cstdint>
#include <span>

namespace vp6 {

// Bits from the most significant bit of the first byte on; zeros past the end. The next bits
// wait in a 64-bit cache, its first bit the highest.
class BitReader {
public:
    void Start(std::span<const std::uint8_t> data) noexcept
    {
        data_ = data;
        next_ = 0;
        cache_ = 0;
        cached_ = 0;
        taken_ = 0;
    }
    // The next n bits (1-24) without taking them.
    std::uint32_t Peek(int n) noexcept
    {
        if (cached_ < n)
            Refill();
        return static_cast<std::uint32_t>(cache_ >> (64 - n));
    }
    void Skip(int n) noexcept
    {
        cache_ <<= n;
        cached_ -= n;
        taken_ += static_cast<std::size_t>(n);
    }
    int ReadBits(int n) noexcept
    {
        if (n == 0)
            return 0;
        const auto v = static_cast<int>(Peek(n));
        Skip(n);
        return v;
    }
    int ReadBit() noexcept { return ReadBits(1); }
    // True once every bit has been taken (or more).
    bool Exhausted() const noexcept { return taken_ >= data_.size() * 8; }

private:
    void Refill() noexcept
    {
        while (cached_ <= 56) {
            const std::uint64_t byte = next_ < data_.size() ? data_[next_] : 0u;
            ++next_;
            cache_ |= byte << (56 - cached_);
            cached_ += 8;
        }
    }

    std::span<const std::uint8_t> data_;
    std::size_t next_ = 0;     // the next byte for the cache
    std::uint64_t cache_ = 0;
    int cached_ = 0;           // bits in the cache
    std::size_t taken_ = 0;    // bits taken since Start
};

// A Huffman code of up to 12 symbols as its tree: internal nodes give the node of their 0 bit
// (their 1 bit's follows it), leaves their symbol.
class HuffmanCode {
public:
    static constexpr int kMaxSymbols = 12;

    // From the probabilities of a token tree whose branches are listed by map: branch i sends
    // its 0 side to map[2i] and its 1 side to map[2i + 1], a symbol below `symbols` or branch
    // (value - symbols).
    void Build(const std::uint8_t* probs, std::span<const std::uint8_t> map, int symbols) noexcept;

    int Read(BitReader& bits) const noexcept;


private:
    struct Node {
        int Count = 0;
        int Symbol = -1; // -1: an internal node
        int Zero = 0;    // internal: the node of the 0 bit
    };
    // The codes' first kLookupBits bits at once: the symbol and its length, or (length 0) the
    // node the walk goes on from.
    static constexpr int kLookupBits = 8;
    struct Entry {
        std::int16_t Value = 0;
        std::uint8_t Length = 0;
    };
    void FillLookup(int node, std::uint32_t prefix, int depth) noexcept;

    std::array<Node, 2 * kMaxSymbols> nodes_{};
    std::array<Entry, 1 << kLookupBits> lookup_{};
    int root_ = 0;
};

// The frame's codes and the zero-block runs, read block by block.
class HuffmanTokenReader {
public:
    // Builds the frame's codes from the model; the runs start at none.
    void StartFrame(const CoefficientModel& model, std::span<const std::uint8_t> data) noexcept;

    // As ReadBlockTokens. False when the data ran out before a token (the frame is damaged).
    bool ReadBlock(const CoefficientModel& model, int plane, int acStep, Coefficients& block, int& end) noexcept;

private:
    int ReadZeroBlockRun() noexcept;

    BitReader bits_;
    std::array<HuffmanCode, 2> dc_;                            // by plane
    std::array<HuffmanCode, 2> run_;                           // before and from index 6
    std::array<std::array<std::array<HuffmanCode, 4>, 3>, 2> ac_; // [plane][previous kind][band, 3 for 3-5]
    std::array<std::array<int, 2>, 2> zeroBlocks_{};           // [DC, AC][plane]: blocks still to skip
};

} // namespace vp6

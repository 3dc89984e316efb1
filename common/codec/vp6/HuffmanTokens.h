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

// Bits from the most significant bit of the first byte on; zeros past the end.
class BitReader {
public:
    void Start(std::span<const std::uint8_t> data) noexcept
    {
        data_ = data;
        position_ = 0;
    }
    int ReadBit() noexcept
    {
        const std::size_t byte = position_ >> 3;
        const int bit = byte < data_.size() ? (data_[byte] >> (7 - (position_ & 7))) & 1 : 0;
        ++position_;
        return bit;
    }
    int ReadBits(int n) noexcept
    {
        int v = 0;
        while (n-- > 0)
            v = (v << 1) | ReadBit();
        return v;
    }
    // Bits left before the end (none once it has been passed).
    bool Exhausted() const noexcept { return position_ >= data_.size() * 8; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t position_ = 0;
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
    std::array<Node, 2 * kMaxSymbols> nodes_{};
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

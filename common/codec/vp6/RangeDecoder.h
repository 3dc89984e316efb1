// The boolean (range) decoder that every VP6 symbol is read with, and the token trees it walks.
// Its arithmetic is the format's to the bit: a boolean encoder mirrors Split() and the
// renormalisation, and must keep to exactly this state (a range of 128..255 after each step,
// bytes taken two at a time, zeros once the data ends).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vp6 {

class RangeDecoder {
public:
    // Starts on data; false (and a decoder that reads zeros) when data is empty.
    bool Start(std::span<const std::uint8_t> data) noexcept
    {
        data_ = data;
        range_ = 255;
        pending_ = -16;
        position_ = 3;
        idleChecks_ = 0;
        value_ = (Byte(0) << 16) | (Byte(1) << 8) | Byte(2);
        return !data.empty();
    }

    // The point where a symbol of probability prob/256 for 0 divides the range.
    static constexpr std::uint32_t Split(std::uint32_t range, std::uint32_t prob) noexcept
    {
        return 1 + (((range - 1) * prob) >> 8);
    }

    // One symbol: 0 with probability prob/256.
    int Read(std::uint32_t prob) noexcept
    {
        Normalize();
        return Decide(Split(range_, prob));
    }

    // One symbol of even odds.
    int ReadFlag() noexcept
    {
        Normalize();
        return Decide((range_ + 1) >> 1);
    }

    // n even-odds symbols as an unsigned number, most significant first.
    int ReadBits(int n) noexcept
    {
        int v = 0;
        while (n-- > 0)
            v = (v << 1) | ReadFlag();
        return v;
    }

    // A probability sent in 7 bits: an even value 2..254, or 1 for 0.
    std::uint8_t ReadProbability() noexcept
    {
        const int v = ReadBits(7) << 1;
        return static_cast<std::uint8_t>(v == 0 ? 1 : v);
    }

    // Counts one check made while every byte has been taken and the value holds no unread bit;
    // true once more than ten such checks were made. The decoder asks before each macroblock's
    // coefficients, so a frame may end a few macroblocks early before it counts as damaged.
    bool RanDry() noexcept
    {
        if (position_ >= data_.size() && pending_ >= 0)
            ++idleChecks_;
        return idleChecks_ > 10;
    }

    // The state, for a boolean encoder's tests that walk both side by side.
    std::uint32_t Range() const noexcept { return range_; }

private:
    std::uint32_t Byte(std::size_t i) const noexcept { return i < data_.size() ? data_[i] : 0u; }

    // Brings the range back to 128..255, taking two more bytes whenever the value runs short.
    void Normalize() noexcept
    {
        const int shift = std::countl_zero(static_cast<std::uint8_t>(range_));
        range_ <<= shift;
        value_ <<= shift;
        pending_ += shift;
        if (pending_ >= 0 && position_ < data_.size()) {
            value_ |= ((Byte(position_) << 8) | Byte(position_ + 1)) << pending_;
            position_ += 2;
            pending_ -= 16;
        }
    }

    // Normalize() comes first: the split is taken of the normalised range.
    int Decide(std::uint32_t split) noexcept
    {
        const std::uint32_t bound = split << 16;
        if (value_ >= bound) {
            range_ -= split;
            value_ -= bound;
            return 1;
        }
        range_ = split;
        return 0;
    }

    std::span<const std::uint8_t> data_;
    std::uint32_t range_ = 255;
    std::uint32_t value_ = 0;
    int pending_ = -16;         // bits of the value still to come before a refill, negated
    std::size_t position_ = 0;  // the next byte to take (may pass the end: none are taken then)
    int idleChecks_ = 0;
};

// One branch of a token tree: the probability it is read with (an index into the tree's list of
// probabilities) and where each answer leads: the index of the next branch, or a leaf.
struct TreeBranch {
    std::uint8_t Prob = 0;
    std::array<std::int8_t, 2> Next{};
};

// A leaf of a tree as TreeBranch::Next holds it.
constexpr std::int8_t Leaf(int value) noexcept { return static_cast<std::int8_t>(-1 - value); }

// Walks a tree from its first branch and gives the leaf's value.
template <std::size_t N>
int ReadTree(RangeDecoder& decoder, const std::array<TreeBranch, N>& tree, const std::uint8_t* probs) noexcept
{
    int at = 0;
    do {
        const TreeBranch& b = tree[static_cast<std::size_t>(at)];
        at = b.Next[static_cast<std::size_t>(decoder.Read(probs[b.Prob]))];
    } while (at >= 0);
    return -1 - at;
}

} // namespace vp6

// Huffman decoding (big values through the code trees, the count1 region through the quadruple
// lookups) and requantisation of one channel's 576 spectral lines.
#include "Huffman.h"

#include "ConstMath.h"
#include "HuffmanTables.h"
#include "Tables.h"

#include <algorithm>
#include <array>
#include <bit>

namespace layer3 {
namespace {

inline constexpr int kMaxBigValues = 288;
inline constexpr std::size_t kMaxMagnitude = 15 + (1u << 13) - 1;

// |x|^(4/3) for every magnitude a code word with linbits can give
inline constexpr auto kPow43 = [] {
    std::array<float, kMaxMagnitude + 1> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double x = static_cast<double>(i);
        t[i] = static_cast<float>(x * cmath::Cbrt(x));
    }
    return t;
}();

// 2^((g - 210) / 4), g = 0..255: the global gain, and at steps of 2 (and 8) the scale factor
// (and subblock) gains
inline constexpr auto kGain = [] {
    std::array<float, 256> t{};
    for (int g = 0; g < 256; ++g)
        t[static_cast<std::size_t>(g)] = static_cast<float>(cmath::Exp2Quarter(g - 210));
    return t;
}();
inline constexpr int kUnitGain = 210;

// ISO/IEC 11172-3 Table 3-B.6: pretab, added to long-band scale factors when preflag is set
inline constexpr std::array<std::uint8_t, 22> kPretab{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                      1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

// A 64-bit cache over the reader's bytes for the Huffman loops, refilled before each code
// word so that a whole pair with its linbits and sign bits comes from one register. Bytes past
// the reader's limit read as zeros; the position goes back to the reader when the loops end.
class BitCache {
public:
    explicit BitCache(const BitReader& bits)
        : data_(bits.Data().data()), size_(bits.Data().size()), byte_(bits.BitPosition() >> 3),
          position_(bits.BitPosition())
    {
        Refill();
        const auto skip = static_cast<unsigned>(position_ & 7);
        cache_ <<= skip;
        count_ -= skip;
    }

    // At least 56 valid bits afterwards.
    void Refill() noexcept
    {
        if (byte_ + 8 <= size_) {
            const std::uint8_t* p = data_ + byte_;
            const std::uint64_t w = std::uint64_t{p[0]} << 56 | std::uint64_t{p[1]} << 48 | std::uint64_t{p[2]} << 40 |
                                    std::uint64_t{p[3]} << 32 | std::uint64_t{p[4]} << 24 | std::uint64_t{p[5]} << 16 |
                                    std::uint64_t{p[6]} << 8 | std::uint64_t{p[7]};
            cache_ |= w >> count_;
            const unsigned bytes = (63 - count_) >> 3;
            byte_ += bytes;
            count_ += 8 * bytes;
        } else {
            for (; count_ <= 55; count_ += 8, ++byte_)
                cache_ |= static_cast<std::uint64_t>(byte_ < size_ ? data_[byte_] : 0u) << (56 - count_);
        }
    }

    std::uint64_t Peek() const noexcept { return cache_; } // the next bits, left-aligned

    void Drop(unsigned n) noexcept
    {
        cache_ <<= n;
        count_ -= n;
        position_ += n;
    }

    std::size_t Position() const noexcept { return position_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t byte_;
    std::size_t position_;
    std::uint64_t cache_ = 0;
    unsigned count_ = 0;
};

// One line of a pair: linbits for a 15, the 4/3 power and the sign bit; `used` counts the bits.
float PairValue(std::uint64_t bits, unsigned magnitude, unsigned linbits, float gain, unsigned& used)
{
    if (magnitude == 15 && linbits) {
        magnitude += static_cast<unsigned>((bits << used) >> (64 - linbits));
        used += linbits;
    }
    // Branch-free: a zero reads no sign bit and stays 0.
    const unsigned nonZero = magnitude != 0;
    const auto sign = static_cast<std::uint32_t>((bits << used) >> 63) & nonZero;
    used += nonZero;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(gain * kPow43[magnitude]) ^ (sign << 31));
}

// The code word's x << 4 | y from the first-level lookup, walking the pre-order tree one bit
// per branch for code words longer than the lookup; every tree is complete and at most 19 deep.
unsigned DecodePair(std::uint64_t bits, const PairTable& table, unsigned& used)
{
    const std::int32_t first = table.lookup[bits >> (64 - huffman_detail::kPairLookupBits)];
    if (first >= 0) {
        used = static_cast<unsigned>(first) >> 8;
        return static_cast<unsigned>(first) & 0xFFu;
    }
    const std::int16_t* node = table.tree - first;
    used = huffman_detail::kPairLookupBits;
    std::int32_t entry = *node;
    while (entry < 0) {
        node += 1 + (((bits << used) >> 63) ? -entry : 0);
        ++used;
        entry = *node;
    }
    return static_cast<unsigned>(entry);
}

void DecodeBigValues(BitCache& cache, const PairTable& table, float gain, int from, int to,
                     std::span<float, kGranuleLines> lines)
{
    if (!table.tree) {
        std::fill(lines.begin() + from, lines.begin() + to, 0.0f);
        return;
    }
    for (int i = from; i < to; i += 2) {
        cache.Refill();
        const std::uint64_t bits = cache.Peek();
        unsigned used = 0;
        const unsigned pair = DecodePair(bits, table, used);
        lines[static_cast<std::size_t>(i)] = PairValue(bits, pair >> 4, table.linbits, gain, used);
        lines[static_cast<std::size_t>(i) + 1] = PairValue(bits, pair & 15u, table.linbits, gain, used);
        cache.Drop(used);
    }
}

// Region 1 and region 2 start lines, clamped to the spectrum.
std::array<int, 2> RegionStarts(const ChannelSideInfo& side, int row)
{
    if (side.IsShort())
        return {3 * ShortBandStart(row, 3), kGranuleLines};
    const int second = side.Region0Count + side.Region1Count + 2;
    return {LongBandStart(row, side.Region0Count + 1),
            second < kLongBands ? LongBandStart(row, second) : kGranuleLines};
}

// Quadruples until the end position or line 576; one that runs past the end is dropped.
int DecodeCount1(BitCache& cache, bool tableB, float gain, std::size_t end, int i,
                 std::span<float, kGranuleLines> lines)
{
    while (i < kGranuleLines && cache.Position() < end) {
        cache.Refill();
        const std::uint64_t bits = cache.Peek();
        const huffman_detail::QuadEntry q = tableB ? kQuadLookupB[bits >> 60] : kQuadLookupA[bits >> 58];
        unsigned used = q.length;
        std::array<float, 4> values{};
        for (std::size_t k = 0; k < 4; ++k)
            if ((q.flags >> (3 - k)) & 1u)
                values[k] = ((bits << used++) >> 63) ? -gain : gain;
        if (cache.Position() + used > end)
            break;
        cache.Drop(used);
        for (std::size_t k = 0; k < 4 && i + static_cast<int>(k) < kGranuleLines; ++k)
            lines[static_cast<std::size_t>(i) + k] = values[k];
        i += 4;
    }
    return std::min(i, kGranuleLines);
}

void ScaleLines(std::span<float, kGranuleLines> lines, int from, int to, int gainIndex)
{
    if (gainIndex == kUnitGain)
        return;
    const float factor = kGain[static_cast<std::size_t>(gainIndex)];
    for (int i = from; i < to; ++i)
        lines[static_cast<std::size_t>(i)] *= factor;
}

} // namespace

void DecodeSpectrum(BitReader& bits, const ChannelSideInfo& side, int bandRow, std::size_t end,
                    std::span<float, kGranuleLines> lines)
{
    const float gain = kGain[side.GlobalGain];
    const int bigEnd = 2 * std::min<int>(side.BigValues, kMaxBigValues);
    const auto [region1, region2] = RegionStarts(side, bandRow);
    const int end1 = std::min(region1, bigEnd);
    const int end2 = std::max(end1, std::min(region2, bigEnd));
    const std::array<int, 4> bounds{0, end1, end2, bigEnd};
    BitCache cache(bits);
    for (std::size_t r = 0; r < 3; ++r)
        DecodeBigValues(cache, kPairTables[side.TableSelect[r]], gain, bounds[r], bounds[r + 1], lines);

    const int filled = DecodeCount1(cache, side.Count1TableSelect != 0, gain, end, bigEnd, lines);
    bits.SeekBits(end);
    std::fill(lines.begin() + filled, lines.end(), 0.0f);
}

void Requantize(const ChannelSideInfo& side, const ChannelScaleFactors& scale, int bandRow,
                std::span<float, kGranuleLines> lines)
{
    const int shift = static_cast<int>(side.ScalefacScale & 1u);
    const int longBands = !side.IsShort() ? kLongBands : side.MixedBlock ? MixedLongBands(bandRow) : 0;
    for (int b = 0; b < longBands; ++b) {
        int k = scale.LongScale[static_cast<std::size_t>(b)];
        if (side.Preflag)
            k += kPretab[static_cast<std::size_t>(b)];
        ScaleLines(lines, LongBandStart(bandRow, b), LongBandStart(bandRow, b + 1), kUnitGain - 2 * (k << shift));
    }

    const int firstShort = !side.IsShort() ? 13 : side.MixedBlock ? 3 : 0;
    for (int b = firstShort; b < 13; ++b) {
        const int start = ShortBandStart(bandRow, b);
        const int width = ShortBandStart(bandRow, b + 1) - start;
        for (std::size_t w = 0; w < 3; ++w) {
            const int k = scale.ShortScale[w][static_cast<std::size_t>(b)];
            const int from = 3 * start + static_cast<int>(w) * width;
            ScaleLines(lines, from, from + width, kUnitGain - 8 * side.SubblockGain[w] - 2 * (k << shift));
        }
    }
}

} // namespace layer3

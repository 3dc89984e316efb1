// Huffman decoding (big values through the code trees, the count1 region through the quadruple
// lookups) and requantisation of one channel's 576 spectral lines.
#include "Huffman.h"

#include "ConstMath.h"
#include "HuffmanTables.h"
#include "Tables.h"

#include <algorithm>
#include <array>

namespace layer3 {
namespace {

// BigValues counts pairs of lines, so 288 pairs already cover all 576 lines; a larger side-info
// value is clamped to it in DecodeSpectrum.
inline constexpr int kMaxBigValues = 288;
// An escape value of 15 plus at most 13 linbits gives 15 + 8191 = 8206, the last index kPow43
// needs.
inline constexpr std::size_t kMaxMagnitude = 15 + (1u << 13) - 1;

// |x|^(4/3) for every magnitude a code word with linbits can give
inline constexpr auto kPow43 = [] {
    // Built at compile time: x times its cube root is x^(4/3), so entry 8 holds 8 * 2 = 16.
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
// The index at which kGain is exactly 2^0 = 1; ScaleLines skips the multiply there.
inline constexpr int kUnitGain = 210;

// ISO/IEC 11172-3 Table B.6: pretab, added to long-band scale factors when preflag is set
inline constexpr std::array<std::uint8_t, 22> kPretab{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                      1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

float SignedValue(BitReader& bits, unsigned magnitude, unsigned linbits, float gain)
{
    // Only the escape value 15 in a table with linbits reads extra bits, and they come before the
    // sign bit: with linbits 4 and bits 0011 the magnitude becomes 18.
    if (magnitude == 15 && linbits)
        magnitude += bits.GetBits(linbits);
    // A zero value has no sign bit, so returning before GetBits(1) keeps the following code words
    // aligned.
    if (magnitude == 0)
        return 0.0f;
    const float v = gain * kPow43[magnitude];
    return bits.GetBits(1) ? -v : v;
}

// Walks the pre-order tree one bit per branch; every tree is complete and at most 19 deep,
// so 32 peeked bits always reach a leaf.
unsigned DecodePair(BitReader& bits, const std::int16_t* tree)
{
    std::uint32_t peek = bits.Peek32();
    unsigned length = 0;
    std::int32_t entry = *tree;
    while (entry < 0) {
        // A negative entry is a branch whose magnitude is the size of its 0-subtree, which follows
        // it directly; a 1 bit skips over that subtree. A non-negative entry is a leaf holding the
        // pair as first value << 4 | second value.
        tree += 1 + ((peek >> 31) ? -entry : 0);
        peek <<= 1;
        ++length;
        entry = *tree;
    }
    // Peek32 consumed nothing, so only the bits the walk used are dropped.
    bits.DropBits(length);
    return static_cast<unsigned>(entry);
}

void DecodeBigValues(BitReader& bits, const PairTable& table, float gain, int from, int to,
                     std::span<float, kGranuleLines> lines)
{
    // A table without a tree reads no bits and leaves its region all zero.
    if (table.tree.empty()) {
        std::fill(lines.begin() + from, lines.begin() + to, 0.0f);
        return;
    }
    // Each code word fills two lines; every value's linbits and sign bit follow the code word in
    // order, first value then second.
    for (int i = from; i < to; i += 2) {
        const unsigned pair = DecodePair(bits, table.tree.data());
        lines[static_cast<std::size_t>(i)] = SignedValue(bits, pair >> 4, table.linbits, gain);
        lines[static_cast<std::size_t>(i) + 1] = SignedValue(bits, pair & 15u, table.linbits, gain);
    }
}

// Region 1 and region 2 start lines, clamped to the spectrum.
std::array<int, 2> RegionStarts(const ChannelSideInfo& side, int row)
{
    if (side.IsShort())
        return {36, kGranuleLines};
    // Region 1 starts after Region0Count + 1 long bands, region 2 after Region0Count +
    // Region1Count + 2; when that band is past the last long band, region 2 is empty.
    const int second = side.Region0Count + side.Region1Count + 2;
    return {LongBandStart(row, side.Region0Count + 1),
            second < kLongBands ? LongBandStart(row, second) : kGranuleLines};
}

// Quadruples until the end position or line 576; one that runs past the end is dropped.
int DecodeCount1(BitReader& bits, bool tableB, float gain, std::size_t end, int i,
                 std::span<float, kGranuleLines> lines)
{
    while (i < kGranuleLines && bits.BitPosition() < end) {
        // Table B is a fixed 4-bit lookup, table A a 6-bit one; flag bit 3 marks the first of the
        // four values as nonzero, bit 0 the last.
        const huffman_detail::QuadEntry q = tableB ? kQuadLookupB[bits.PeekBits(4)] : kQuadLookupA[bits.PeekBits(6)];
        bits.DropBits(q.length);
        // Values are gathered first so that a quadruple that overruns the end leaves the lines
        // untouched.
        std::array<float, 4> values{};
        for (std::size_t k = 0; k < 4; ++k)
            if ((q.flags >> (3 - k)) & 1u)
                values[k] = bits.GetBits(1) ? -gain : gain;
        // The overrunning quadruple is dropped without advancing i, so DecodeSpectrum zeroes its
        // lines.
        if (bits.BitPosition() > end)
            break;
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
    // The global gain is folded into every value here, so Requantize only applies the band gains
    // relative to kUnitGain.
    const float gain = kGain[side.GlobalGain];
    const int bigEnd = 2 * std::min<int>(side.BigValues, kMaxBigValues);
    const auto [region1, region2] = RegionStarts(side, bandRow);
    const int end1 = std::min(region1, bigEnd);
    // end2 is never below end1, so the bounds never decrease: with BigValues 20, region 1 at 36
    // and region 2 at 576, the bounds are {0, 36, 40, 40}.
    const int end2 = std::max(end1, std::min(region2, bigEnd));
    const std::array<int, 4> bounds{0, end1, end2, bigEnd};
    for (std::size_t r = 0; r < 3; ++r)
        DecodeBigValues(bits, kPairTables[side.TableSelect[r]], gain, bounds[r], bounds[r + 1], lines);

    const int filled = DecodeCount1(bits, side.Count1TableSelect != 0, gain, end, bigEnd, lines);
    // Whatever bits are left before end, including a dropped quadruple, are skipped so the next
    // channel's data starts in place.
    bits.SeekBits(end);
    std::fill(lines.begin() + filled, lines.end(), 0.0f);
}

void Requantize(const ChannelSideInfo& side, const ChannelScaleFactors& scale, int bandRow,
                std::span<float, kGranuleLines> lines)
{
    // Each gain index step is 2^(1/4), so 2 * (k << shift) steps scale by 2^(-k/2) or 2^(-k): k =
    // 3 with shift 1 gives index 198, a factor of 1/8.
    const int shift = static_cast<int>(side.ScalefacScale & 1u);
    // Long blocks use every long band; mixed blocks use 8 of them when bandRow is 3 or more, else
    // 6; pure short blocks use none.
    const int longBands = !side.IsShort() ? kLongBands : side.MixedBlock ? (bandRow >= 3 ? 8 : 6) : 0;
    for (int b = 0; b < longBands; ++b) {
        int k = scale.LongScale[static_cast<std::size_t>(b)];
        if (side.Preflag)
            k += kPretab[static_cast<std::size_t>(b)];
        ScaleLines(lines, LongBandStart(bandRow, b), LongBandStart(bandRow, b + 1), kUnitGain - 2 * (k << shift));
    }

    // 13 means no short bands; mixed blocks start their short bands at 3.
    const int firstShort = !side.IsShort() ? 13 : side.MixedBlock ? 3 : 0;
    for (int b = firstShort; b < 13; ++b) {
        const int start = ShortBandStart(bandRow, b);
        const int width = ShortBandStart(bandRow, b + 1) - start;
        for (std::size_t w = 0; w < 3; ++w) {
            const int k = scale.ShortScale[w][static_cast<std::size_t>(b)];
            const int from = 3 * start + static_cast<int>(w) * width;
            // Each subblock gain step is 8 index steps, a factor of 1/4.
            ScaleLines(lines, from, from + width, kUnitGain - 8 * side.SubblockGain[w] - 2 * (k << shift));
        }
    }
}

} // namespace layer3

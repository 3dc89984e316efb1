// Tables that several stages of the Layer III decoder read: the scale factor band
// boundaries (Huffman regions, requantisation, short-block reordering, intensity stereo).
#pragma once

#include <array>
#include <cstdint>

namespace layer3 {

// Scale factor bands per sample rate: entries 0..21 end long bands 0..21, entries 22..35 are
// the short band boundaries (start of bands 0..12, then 192), entry 36 is 0.
// Rows 0..2 MPEG-2 22.05/24/16 kHz (ISO/IEC 13818-3 Table B.2), rows 3..5 MPEG-1
// 44.1/48/32 kHz (ISO/IEC 11172-3 Table 3-B.8), rows 6..8 MPEG 2.5 11.025/12/8 kHz, a rate
// family in neither standard: 11.025 and 12 kHz repeat the 16 kHz row, 8 kHz has the row with
// bands 17..21 two lines wide that decoders in common use share.
inline constexpr std::array<std::array<std::int32_t, 37>, 9> kBandTable{{
    {6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576,
     0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192, 0},
    {6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576,
     0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192, 0},
    {6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576,
     0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192, 0},
    {4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576,
     0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192, 0},
    {4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576,
     0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192, 0},
    {4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576,
     0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192, 0},
    {6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576,
     0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192, 0},
    {6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576,
     0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192, 0},
    {12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576,
     0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192, 0},
}};

// The band table row of a header's version and sample-rate indexes (both valid).
constexpr int BandRow(int versionIndex, int sampleRateIndex)
{
    return versionIndex == 3 ? sampleRateIndex + 3 : versionIndex == 2 ? sampleRateIndex : sampleRateIndex + 6;
}

constexpr bool IsMpeg1Row(int r) { return r >= 3 && r <= 5; }

// Long bands of a mixed block: those of the two lowest subbands' worth of lines at 44.1 kHz
// (8 in MPEG-1, 6 at the lower rates); short bands go on from band 3.
constexpr int MixedLongBands(int r) { return IsMpeg1Row(r) ? 8 : 6; }

inline constexpr int kLongBands = 22;
inline constexpr int kShortBoundsAt = 22;

// Start (first line) of long band b in row r.
constexpr std::int32_t LongBandStart(int r, int b)
{
    return b == 0 ? 0 : kBandTable[static_cast<std::size_t>(r)][static_cast<std::size_t>(b - 1)];
}

// Start of short band b (0..13, 13 giving 192) in the lines of one window.
constexpr std::int32_t ShortBandStart(int r, int b)
{
    return kBandTable[static_cast<std::size_t>(r)][static_cast<std::size_t>(kShortBoundsAt + b)];
}

// ISO/IEC 13818-3 2.4.3.2, nr_of_sfb_block[table][kind][partition]: how many scale factors
// each of the four partitions holds; kind 0 long blocks, 1 short blocks (bands x 3 windows),
// 2 mixed blocks (the 6 long bands, then short bands from band 3).
inline constexpr std::array<std::array<std::array<std::uint8_t, 4>, 3>, 6> kNrOfSfb{{
    {{{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}}},
    {{{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}}},
    {{{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}},
    {{{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}}},
    {{{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}}},
    {{{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}}},
}};

// Every row fills exactly the scale factors of its block kind, so reading never leaves them.
static_assert([] {
    for (const auto& row : kNrOfSfb) {
        const std::array<int, 3> expected{21, 36, 33};
        for (std::size_t kind = 0; kind < 3; ++kind)
            if (row[kind][0] + row[kind][1] + row[kind][2] + row[kind][3] != expected[kind])
                return false;
    }
    return true;
}());

} // namespace layer3

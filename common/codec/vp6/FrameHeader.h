// The frame header: the bytes in front of the range-coded data (frame type, quantizer, the
// two-partition flag; on key frames the version, profile and size) and the range-coded fields
// that follow them (golden refresh, loop filter and interpolation settings, the coefficient coding).
//
// Byte 0: bit 7 set for an inter frame, bits 6-1 the quantizer index, bit 0 set when the
// coefficients follow in a partition of their own. Key frames then carry byte 1: bits 7-3 the
// version (6, 7 or 8; EA's movies use 7), bits 2-1 the profile (0 simple, 3 advanced), bit 0
// interlacing. A 16-bit big-endian offset of the coefficient partition from the frame's start
// follows whenever the coefficients are separate or the profile is simple; key frames end the
// plain bytes with the coded macroblock rows and columns and the displayed ones.
#pragma once

#include "codec/vp6/RangeDecoder.h"
#include "codec/vp6/Status.h"

#include <cstdint>
#include <span>

namespace vp6 {

// Stream settings a key frame sets and later frames keep, with the interpolation settings that
// stay until a frame sends new ones.
struct StreamSettings {
    int Version = 0;
    int Profile = 0;
    bool Deblock = false;         // whether prediction blocks are deblocked (inter frames say)
    int FilterMode = 0;           // 0 bilinear, 1 four-tap, 2 four-tap where the block is busy enough
    int VarianceThreshold = 0;    // mode 2: four-tap only from this block variance on (0: always)
    int MaxVectorLength = 0;      // mode 2: bilinear for longer vectors (0: no limit)
    int FilterSelection = 16;     // which four-tap filter set (16: the one of versions before 8)
};

struct FrameHeader {
    bool KeyFrame = false;
    int Quantizer = 0;
    bool SeparateCoefficients = false;
    bool Interlaced = false;
    int MbRows = 0;             // key frames: coded macroblock rows and columns
    int MbCols = 0;
    int DisplayMbRows = 0;      // key frames: displayed rows and columns (the decoder codes all)
    int DisplayMbCols = 0;
    int ScalingMode = 0;        // key frames: two bits nobody acts on
    bool RefreshGolden = false; // inter frames: the picture becomes the golden frame too
    bool Huffman = false;       // the coefficients are Huffman-coded, not range-coded
    std::span<const std::uint8_t> CoefficientData; // the coefficient partition; empty: in the main one
};

// Reads the header of frame, starts main on the range-coded data and updates settings with
// what the frame sends. Checks sizes only: Truncated when the plain bytes or either partition
// are missing, BadVersion, Unsupported for interlacing. A key frame sets settings' version and
// profile; an inter frame takes them from settings.
Status ReadFrameHeader(std::span<const std::uint8_t> frame, StreamSettings& settings, FrameHeader& header,
                       RangeDecoder& main);

} // namespace vp6

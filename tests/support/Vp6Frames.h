// VP6 frames built in code for the tests and the fuzz seeds: a boolean encoder that the
// decoder's range decoder reads back, and key frames of DC-only blocks with the default
// probabilities (no model updates), in one or two partitions.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace eatest {

// The boolean encoder of the VP8 format guide (RFC 6386, section 7), which VP6's range decoder
// reads: the same split of the range, carries into the bytes already written.
class BoolEncoder {
public:
    // A bit that is 0 with probability prob / 256.
    void Write(int bit, int prob);
    void WriteFlag(int bit) { Write(bit, 128); }
    void WriteBits(int value, int bits);
    // Pads with enough bits that a decoder reads the last ones right, and gives the bytes.
    std::vector<std::uint8_t> Finish();

private:
    std::vector<std::uint8_t> out_;
    std::uint32_t low_ = 0;
    std::uint32_t range_ = 255;
    int count_ = -24;
};

struct KeyFrameRecipe {
    int MbCols = 1;
    int MbRows = 1;
    int Quantizer = 60;
    int Version = 7;
    int Profile = 0;           // 0 simple, 3 advanced
    bool TwoPartitions = true; // the coefficients in a partition of their own
    // The DC token (-4..4) of block b (0-3 luma, 4 U, 5 V) of the macroblock at row, col; the
    // AC coefficients are all zero. Null: all zero.
    std::function<int(int row, int col, int block)> DcToken;
};

std::vector<std::uint8_t> BuildKeyFrame(const KeyFrameRecipe& recipe);

} // namespace eatest

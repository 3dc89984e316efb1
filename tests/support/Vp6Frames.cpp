// VP6 key frames built in code.
#include "support/Vp6Frames.h"

#include "codec/vp6/DcPrediction.h"
#include "codec/vp6/Models.h"

#include <bit>
#include <cstdlib>
#include <stdexcept>

namespace eatest {

// prob is the chance of a 0 out of 256. A 0 keeps the lower split, a 1 the upper rest. With range
// 255 and prob 128, split = 1 + (254·128 >> 8) = 128, so a 0 leaves range 128 and a 1 leaves 127.
void BoolEncoder::Write(int bit, int prob)
{
    const std::uint32_t split = 1 + (((range_ - 1) * static_cast<std::uint32_t>(prob)) >> 8);
    if (bit) {
        low_ += split;
        range_ -= split;
    } else {
        range_ = split;
    }
    // Shifts until bit 7 of range is set again, keeping range in 128..255. count_ adds up the
    // shifted bits until a whole byte of low_ is ready.
    int shift = std::countl_zero(static_cast<std::uint8_t>(range_));
    range_ <<= shift;
    count_ += shift;
    if (count_ >= 0) {
        const int offset = shift - count_;
        // When the top bit of low_ carries, it has to reach bytes already written: trailing 0xFF
        // bytes become 0, and the byte before them goes up by one.
        if ((low_ << (offset - 1)) & 0x80000000u) { // a carry into the bytes written
            std::size_t i = out_.size();
            while (i > 0 && out_[i - 1] == 0xFF)
                out_[--i] = 0;
            if (i > 0)
                ++out_[i - 1];
        }
        // The finished top byte of low_ is written; low_ keeps its lower 24 bits and the remaining
        // shift is applied after.
        out_.push_back(static_cast<std::uint8_t>(low_ >> (24 - offset)));
        low_ <<= offset;
        shift = count_;
        low_ &= 0xFFFFFF;
        count_ -= 8;
    }
    low_ <<= shift;
}

void BoolEncoder::WriteBits(int value, int bits)
{
    // Highest bit first, one flag per bit.
    while (bits-- > 0)
        WriteFlag((value >> bits) & 1);
}

std::vector<std::uint8_t> BoolEncoder::Finish()
{
    // 32 zero bits at prob 128 push every pending bit of low_ out into the bytes.
    for (int i = 0; i < 32; ++i)
        Write(0, 128);
    return out_;
}

namespace {

// The model updates of a key frame that sends none: every update flag 0.
void WriteNoModelUpdates(BoolEncoder& e)
{
    // Every update flag is coded as 0 with its own update probability, so the decoder keeps the
    // default models.
    for (const auto& plane : vp6::kDcUpdate)
        for (std::uint8_t p : plane)
            e.Write(0, p);
    e.WriteFlag(0); // no new scan order
    for (const auto& group : vp6::kRunUpdate)
        for (std::uint8_t p : group)
            e.Write(0, p);
    for (const auto& kind : vp6::kAcUpdate)
        for (const auto& plane : kind)
            for (const auto& band : plane)
                for (std::uint8_t p : band)
                    e.Write(0, p);
}

// A DC token of -4..4 and an end of block, with the key frame's default probabilities.
void WriteDcOnlyBlock(BoolEncoder& e, const vp6::CoefficientModel& m, int plane, int context, int level)
{
    // Token tree: nonzero (kinds[0]), above one (kinds[2]), the 2..4 branch (kinds[3] = 0), above
    // two (kinds[4]), then 3 or 4 with Dc[p][5], then the sign. Level -3 writes 1, 1, 0, 1, 0 and
    // sign 1, then takes AC kind 2.
    const auto p = static_cast<std::size_t>(plane);
    const auto& kinds = m.DcContext[p][static_cast<std::size_t>(context)];
    const int magnitude = std::abs(level);
    if (magnitude > 4)
        throw std::invalid_argument("the fixture codes DC tokens of -4..4 only");
    int kind = 0;
    e.Write(magnitude != 0, kinds[0]);
    if (magnitude != 0) {
        e.Write(magnitude > 1, kinds[2]);
        if (magnitude > 1) {
            e.Write(0, kinds[3]);
            e.Write(magnitude > 2, kinds[4]);
            if (magnitude > 2)
                e.Write(magnitude - 3, m.Dc[p][5]);
        }
        e.WriteFlag(level < 0);
        kind = magnitude > 1 ? 2 : 1;
    }
    // The first AC token's context is the DC token's kind: 0 for zero, 1 for one, 2 for larger.
    const auto& ac = m.Ac[p][static_cast<std::size_t>(kind)][0];
    e.Write(0, ac[0]); // not a nonzero coefficient
    e.Write(0, ac[1]); // the end of the block
}

} // namespace

std::vector<std::uint8_t> BuildKeyFrame(const KeyFrameRecipe& r)
{
    // The decoder's model as a key frame without updates leaves it.
    vp6::CoefficientModel model;
    vp6::ResetCoefficientModel(model, r.Version);
    for (auto& plane : model.Dc)
        plane.fill(128);
    for (auto& plane : model.Ac)
        for (auto& kind : plane)
            for (auto& band : kind)
                band.fill(128);
    // Contexts are derived after the fill so that they come from the 128 probabilities.
    vp6::DeriveDcContexts(model);

    BoolEncoder header;
    header.WriteBits(0, 2); // scaling
    if (r.Profile != 0) {
        header.WriteFlag(0); // bilinear filters
        header.WriteFlag(0);
        if (r.Version > 7)
            header.WriteBits(0, 4);
    }
    header.WriteFlag(0); // range-coded tokens
    WriteNoModelUpdates(header);

    BoolEncoder separate;
    // With two partitions, the tokens get a coder of their own; otherwise they follow the header
    // in the same stream.
    BoolEncoder& tokens = r.TwoPartitions ? separate : header;
    vp6::DcPredictor contexts;
    contexts.Resize(r.MbCols);
    // SetTokenNonZero runs after every block, so each later block's context sees its neighbours'
    // tokens. StartRow resets per-row state.
    contexts.StartFrame();
    for (int row = 0; row < r.MbRows; ++row) {
        contexts.StartRow();
        for (int col = 0; col < r.MbCols; ++col)
            for (int b = 0; b < 6; ++b) {
                // Without DcToken every block is 0. The first four blocks of a macroblock use
                // plane 0 and the last two plane 1.
                const int level = r.DcToken ? r.DcToken(row, col, b) : 0;
                WriteDcOnlyBlock(tokens, model, b < 4 ? 0 : 1, contexts.TokenContext(col, b), level);
                contexts.SetTokenNonZero(col, b, level != 0);
            }
    }

    // Byte 0 is the quantizer shifted left with the two-partition flag in bit 0; byte 1 holds the
    // version and the profile.
    std::vector<std::uint8_t> frame{static_cast<std::uint8_t>((r.Quantizer << 1) | (r.TwoPartitions ? 1 : 0)),
                                    static_cast<std::uint8_t>((r.Version << 3) | (r.Profile << 1))};
    const bool hasOffset = r.TwoPartitions || r.Profile == 0;
    const std::size_t offsetAt = frame.size();
    if (hasOffset) { // 2 until it is known: no partition of its own
        frame.push_back(0);
        frame.push_back(2);
    }
    // The row and column counts are written twice, one byte each.
    for (const int count : {r.MbRows, r.MbCols, r.MbRows, r.MbCols})
        frame.push_back(static_cast<std::uint8_t>(count));
    const std::vector<std::uint8_t> main = header.Finish();
    frame.insert(frame.end(), main.begin(), main.end());
    if (r.TwoPartitions) {
        // The offset is where the second partition starts, counted from the frame's first byte,
        // big-endian. Two header bytes, two offset bytes, four counts and 40 main bytes give 48,
        // written as 0x00 0x30.
        frame[offsetAt] = static_cast<std::uint8_t>(frame.size() >> 8);
        frame[offsetAt + 1] = static_cast<std::uint8_t>(frame.size());
        const std::vector<std::uint8_t> coefficients = separate.Finish();
        frame.insert(frame.end(), coefficients.begin(), coefficients.end());
    }
    return frame;
}

} // namespace eatest

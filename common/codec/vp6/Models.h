// The probability models of the motion vectors and the coefficient tokens: their key-frame
// defaults, the updates each frame may send, and the scan order the coefficient model carries.
// A stream keeps them from frame to frame; a key frame starts them over.
#pragma once

#include "codec/vp6/RangeDecoder.h"

#include <array>
#include <cstdint>

namespace vp6 {

template <std::size_t N>
using Probs = std::array<std::uint8_t, N>;

// Per vector component (0: horizontal, 1: vertical).
struct VectorModel {
    Probs<2> LongForm{};                 // a delta sent bit by bit rather than through the short tree
    Probs<2> Sign{};                     // a nonzero delta is negative
    std::array<Probs<7>, 2> Short{};     // the short tree of magnitudes 0-7
    std::array<Probs<8>, 2> LongBits{};  // each bit of a long magnitude
};

// By plane kind (0: luma, 1: chroma) where not said otherwise.
struct CoefficientModel {
    std::array<Probs<11>, 2> Dc{};                                 // DC token values
    std::array<std::array<Probs<5>, 3>, 2> DcContext{};            // DC token kinds, by neighbour context
    std::array<std::array<std::array<Probs<11>, 6>, 3>, 2> Ac{};   // [plane][previous token kind][band]
    std::array<Probs<14>, 2> Run{};                                // zero runs, before and from index 6
    std::array<std::uint8_t, 64> ScanBands{};                      // the band (0-15) of each zigzag position
    std::array<std::uint8_t, 64> Scan{};                           // coded index -> zigzag position
    std::array<std::uint8_t, 64> IdctSelector{};                   // see Idct.h, by the index a block ends at
};

// The key-frame defaults of the vector model.
inline constexpr VectorModel kDefaultVectorModel{
    {0xA2, 0xA4},
    {0x80, 0x80},
    {{{225, 146, 172, 147, 214, 39, 156}, {204, 170, 119, 235, 140, 230, 228}}},
    {{{247, 210, 135, 68, 138, 220, 239, 246}, {244, 184, 201, 44, 173, 221, 239, 253}}},
};

// How likely each vector probability is to be sent anew in a frame (the update's own probability).
inline constexpr std::array<Probs<2>, 2> kVectorLongSignUpdate{{{237, 246}, {231, 243}}};
inline constexpr std::array<Probs<7>, 2> kVectorShortUpdate{{
    {253, 253, 254, 254, 254, 254, 254},
    {245, 253, 254, 254, 254, 254, 254},
}};
inline constexpr std::array<Probs<8>, 2> kVectorLongBitsUpdate{{
    {254, 254, 254, 254, 254, 250, 250, 252},
    {254, 254, 254, 254, 254, 251, 251, 254},
}};

// The key-frame defaults of the run model.
inline constexpr std::array<Probs<14>, 2> kDefaultRunModel{{
    {198, 197, 196, 146, 198, 204, 169, 142, 130, 136, 149, 149, 191, 249},
    {135, 201, 181, 154, 98, 117, 132, 126, 146, 169, 184, 240, 246, 254},
}};

// The key-frame default band of each zigzag position: the scan order is the zigzag order
// sorted by band (stable), the DC first.
inline constexpr std::array<std::uint8_t, 64> kDefaultScanBands{
    0,  0,  1,  1,  1,  2,  2,  2,  2,  2,  2,  3,  3,  4,  4,  4,
    5,  5,  5,  5,  6,  6,  7,  7,  7,  7,  7,  8,  8,  9,  9,  9,
    9,  9,  9,  10, 10, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12,
    12, 13, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15,
};

// Update probabilities of the coefficient model.
inline constexpr std::array<Probs<11>, 2> kDcUpdate{{
    {146, 255, 181, 207, 232, 243, 238, 251, 244, 250, 249},
    {179, 255, 214, 240, 250, 255, 244, 255, 255, 255, 255},
}};
inline constexpr std::array<std::uint8_t, 64> kScanBandUpdate{
    255, 132, 132, 159, 153, 151, 161, 170, 164, 162, 136, 110, 103, 114, 129, 118,
    124, 125, 132, 136, 114, 110, 142, 135, 134, 123, 143, 126, 153, 183, 166, 161,
    171, 180, 179, 164, 203, 218, 225, 217, 215, 206, 203, 217, 229, 241, 248, 243,
    253, 255, 253, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};
inline constexpr std::array<Probs<14>, 2> kRunUpdate{{
    {219, 246, 238, 249, 232, 239, 249, 255, 248, 253, 239, 244, 241, 248},
    {198, 232, 251, 253, 219, 241, 253, 255, 248, 249, 244, 238, 251, 255},
}};
// [previous token kind][plane][band][node], the order the updates come in.
inline constexpr std::array<std::array<std::array<Probs<11>, 6>, 2>, 3> kAcUpdate{{
    {{
        {{
            {227, 246, 230, 247, 244, 255, 255, 255, 255, 255, 255},
            {255, 255, 209, 231, 231, 249, 249, 253, 255, 255, 255},
            {255, 255, 225, 242, 241, 251, 253, 255, 255, 255, 255},
            {255, 255, 241, 253, 252, 255, 255, 255, 255, 255, 255},
            {255, 255, 248, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
        }},
        {{
            {240, 255, 248, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 240, 253, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
        }},
    }},
    {{
        {{
            {206, 203, 227, 239, 247, 255, 253, 255, 255, 255, 255},
            {207, 199, 220, 236, 243, 252, 252, 255, 255, 255, 255},
            {212, 219, 230, 243, 244, 253, 252, 255, 255, 255, 255},
            {236, 237, 247, 252, 253, 255, 255, 255, 255, 255, 255},
            {240, 240, 248, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
        }},
        {{
            {230, 233, 249, 255, 255, 255, 255, 255, 255, 255, 255},
            {238, 238, 250, 255, 255, 255, 255, 255, 255, 255, 255},
            {248, 251, 255, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
        }},
    }},
    {{
        {{
            {225, 239, 227, 231, 244, 253, 243, 255, 255, 253, 255},
            {232, 234, 224, 228, 242, 249, 242, 252, 251, 251, 255},
            {235, 249, 238, 240, 251, 255, 249, 255, 253, 253, 255},
            {249, 253, 251, 250, 255, 255, 255, 255, 255, 255, 255},
            {251, 250, 249, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
        }},
        {{
            {243, 244, 250, 250, 255, 255, 255, 255, 255, 255, 255},
            {249, 248, 250, 253, 255, 255, 255, 255, 255, 255, 255},
            {253, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
            {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
        }},
    }},
}};

// The DC kind probabilities of each neighbour context (0, 1 or 2 neighbours with a nonzero DC)
// as a line of the DC value probabilities: (p x weight + 128) / 256 + offset, kept within 1..255.
inline constexpr std::array<std::array<std::array<int, 2>, 5>, 3> kDcContextLines{{
    {{{122, 133}, {0, 1}, {78, 171}, {139, 117}, {168, 79}}},
    {{{133, 51}, {0, 1}, {169, 71}, {214, 44}, {210, 38}}},
    {{{142, -16}, {0, 1}, {221, -30}, {246, -3}, {203, 17}}},
}};

// A key frame's vector model.
void ResetVectorModel(VectorModel& model) noexcept;
// The updates an inter frame sends for the vector model.
void ReadVectorModelUpdates(RangeDecoder& rc, VectorModel& model) noexcept;

// A key frame's run model and scan order (the DC and AC probabilities come with the frame).
void ResetCoefficientModel(CoefficientModel& model, int version) noexcept;
// The updates every frame sends for the coefficient model. A key frame's DC and AC probabilities
// that are not sent take the value last sent for the same node in this frame, or 128. The DC
// context probabilities follow from the DC ones in range-coded frames only (deriveDcContexts):
// a Huffman-coded frame leaves them as they were.
void ReadCoefficientModelUpdates(RangeDecoder& rc, CoefficientModel& model, bool keyFrame, int version,
                                 bool deriveDcContexts) noexcept;

// Scan and IdctSelector from ScanBands.
void BuildScanOrder(CoefficientModel& model, int version) noexcept;
// DcContext from Dc.
void DeriveDcContexts(CoefficientModel& model) noexcept;

} // namespace vp6

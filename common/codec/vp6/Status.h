// What decoding one VP6 frame came to. The decoder never throws on bad data: each frame gives
// one of these, and a caller turns the ones that are not Decoded into its own warning or error.
#pragma once

#include <string_view>

namespace vp6 {

enum class Status {
    Decoded,        // the frame is decoded whole
    Concealed,      // the frame's data ran out part-way: its later macroblocks are copies of the
                    // previous picture (intra frames: flat), as players show them; a picture is there
    Truncated,      // too few bytes for the frame's header or its partitions
    BadVersion,     // a key frame of a VP6 version above 8
    Unsupported,    // interlaced pictures, or Huffman-coded coefficients where they are not built in
    BadSize,        // a key frame of zero macroblock rows or columns, or larger than the limit allows
    NoKeyFrame,     // an inter frame before any key frame was decoded
    Damaged,        // the first frame after a key frame's size was set ran out of data: no picture
};

// True when the decoder holds a new picture after a frame of this status.
constexpr bool HasPicture(Status s) noexcept { return s == Status::Decoded || s == Status::Concealed; }

std::string_view Describe(Status s) noexcept;

} // namespace vp6

// Motion compensation: the 8x8 prediction of a block from a reference plane moved by a vector,
// with the reference's edges repeated outward without end, the source deblocked where the stream
// asks for it, and the interpolation filter the stream's settings choose for the block.
#pragma once

#include "codec/vp6/MacroblockModes.h"
#include "codec/vp6/Picture.h"

#include <cstddef>
#include <cstdint>

namespace vp6 {

struct PredictionSettings {
    bool Deblock = false;
    int DeblockLimit = 0;      // LoopFilter's limit for the frame's quantizer
    int FilterMode = 0;        // 0 bilinear, 1 four-tap, 2 four-tap unless the vector is long or the block flat
    int VarianceThreshold = 0;
    int MaxVectorLength = 0;
    int FilterSelection = 16;
};

// Predicts the block whose top left pixel is (x, y) of its plane. Luma vectors are in quarter
// pixels, chroma vectors in eighths (the same vector moves chroma half as far).
void PredictBlock(const Plane& reference, int x, int y, MotionVector v, bool luma, const PredictionSettings& settings,
                  std::uint8_t* dst, std::ptrdiff_t dstStride) noexcept;

} // namespace vp6

// Macroblock reconstruction.
#include "codec/vp6/Reconstruction.h"

#include "codec/vp6/Idct.h"
#include "codec/vp6/Interpolation.h"

namespace vp6 {

void ReconstructMacroblock(Picture& current, const Picture* reference, int row, int col, MbMode mode,
                           const BlockVectors& vectors, const MacroblockResidual& residual,
                           const PredictionSettings& settings) noexcept
{
    const bool intra = mode == MbMode::Intra;
    if (!intra && reference == nullptr)
        return; // nothing to predict from: left as it is
    const bool copy = mode == MbMode::NoVector || mode == MbMode::GoldenNoVector;
    for (std::size_t b = 0; b < 6; ++b) {
        const bool luma = b < 4;
        // Blocks 4 and 5 go to planes 1 and 2, each at 8*col, 8*row, since one 8x8 chroma block
        // covers the whole 16x16 luma macroblock.
        const std::size_t planeIndex = luma ? 0 : b - 3;
        Plane& plane = current.Planes[planeIndex];
        // The low bit of b picks the right half and the high bit the lower half: block 3 of the
        // macroblock at row 1, col 2 starts at x=40, y=24.
        const int x = luma ? 16 * col + 8 * static_cast<int>(b & 1) : 8 * col;
        const int y = luma ? 16 * row + 8 * static_cast<int>(b >> 1) : 8 * row;
        std::uint8_t* dst = plane.Row(y) + x;
        if (intra) {
            ReconstructIntra(residual.Blocks[b], residual.Selectors[b], dst, plane.Stride);
            continue;
        }
        const Plane& source = reference->Planes[planeIndex];
        // Modes without a vector copy the block at the same position from the reference, with no
        // edge clamping or deblocking.
        if (copy)
            CopyBlock(dst, plane.Stride, source.Row(y) + x, source.Stride);
        else
            PredictBlock(source, x, y, vectors[b], luma, settings, dst, plane.Stride);
        // The residual goes onto the prediction already in dst, so the copy or PredictBlock must
        // run first.
        ReconstructInter(residual.Blocks[b], residual.Selectors[b], dst, plane.Stride);
    }
}

} // namespace vp6

// Motion compensation of one 8x8 block.
#include "codec/vp6/MotionCompensation.h"

#include "codec/vp6/Interpolation.h"
#include "codec/vp6/LoopFilter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vp6 {

namespace {

constexpr int kSource = 12; // the source block: the 8x8 block, two pixels around it

// The source block whose top left pixel is (x, y), with the plane's edges repeated.
void FetchClamped(const Plane& plane, int x, int y, std::array<std::uint8_t, kSource * kSource>& out) noexcept
{
    for (int j = 0; j < kSource; ++j) {
        const std::uint8_t* row = plane.Row(std::clamp(y + j, 0, plane.Height - 1));
        for (int i = 0; i < kSource; ++i)
            out[static_cast<std::size_t>(j * kSource + i)] = row[std::clamp(x + i, 0, plane.Width - 1)];
    }
}

} // namespace

void PredictBlock(const Plane& reference, int x, int y, MotionVector v, bool luma, const PredictionSettings& settings,
                  std::uint8_t* dst, std::ptrdiff_t dstStride) noexcept
{
    const int units = luma ? 4 : 8;
    const int mask = units - 1;
    // Whole pixels towards zero, and the fraction above the whole pixel below the vector.
    const int dx = v.X / units;
    const int dy = v.Y / units;
    const int fx = v.X & mask;
    const int fy = v.Y & mask;

    std::array<std::uint8_t, kSource * kSource> copy;
    const std::uint8_t* src = nullptr;
    std::ptrdiff_t stride = 0;
    const int left = x + dx - 2;
    const int top = y + dy - 2;
    const bool outside = left < 0 || left + kSource >= reference.Width || top < 0 || top + kSource >= reference.Height;
    if (outside || settings.Deblock) {
        FetchClamped(reference, left, top, copy);
        if (settings.Deblock)
            DeblockPredictionSource(copy.data(), kSource, dx, dy, settings.DeblockLimit);
        src = copy.data() + 2 * kSource + 2;
        stride = kSource;
    } else {
        src = reference.Row(y + dy) + x + dx;
        stride = reference.Stride;
    }

    if (fx == 0 && fy == 0) {
        CopyBlock(dst, dstStride, src, stride);
        return;
    }

    bool fourTap = false;
    if (luma && settings.FilterMode != 0) {
        fourTap = true;
        if (settings.FilterMode == 2) {
            const int limit = settings.MaxVectorLength;
            if (limit != 0 && (std::abs(v.X) > limit || std::abs(v.Y) > limit))
                fourTap = false;
            else if (settings.VarianceThreshold != 0 && BlockVariance(src, stride) < settings.VarianceThreshold)
                fourTap = false;
        }
    }

    // A negative component with a fraction lies between the pixel below its truncation and that one.
    if (fx != 0 && v.X < 0)
        src -= 1;
    if (fy != 0 && v.Y < 0)
        src -= stride;

    // In eighths of a pixel.
    const int hx = luma ? fx * 2 : fx;
    const int vy = luma ? fy * 2 : fy;
    if (!fourTap) {
        BilinearBlock(dst, dstStride, src, stride, hx, vy);
        return;
    }
    const auto& filters = kFourTapFilters[static_cast<std::size_t>(settings.FilterSelection)];
    if (fy == 0)
        FourTapBlock(dst, dstStride, src, stride, 1, filters[static_cast<std::size_t>(hx)]);
    else if (fx == 0)
        FourTapBlock(dst, dstStride, src, stride, stride, filters[static_cast<std::size_t>(vy)]);
    else
        FourTapBlock2D(dst, dstStride, src, stride, filters[static_cast<std::size_t>(hx)],
                       filters[static_cast<std::size_t>(vy)]);
}

} // namespace vp6

// Deblocking of prediction sources.
#include "codec/vp6/LoopFilter.h"

#include <algorithm>

namespace vp6 {

namespace {

// The correction as the edge's difference d allows it: d itself up to the limit, then less and
// less, nothing from twice the limit on.
constexpr int Bounded(int d, int limit) noexcept
{
    const int magnitude = d < 0 ? -d : d;
    const int bounded = magnitude < limit ? magnitude : std::max(2 * limit - magnitude, 0);
    return d < 0 ? -bounded : bounded;
}

std::uint8_t Clamp(int v) noexcept
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Twelve pixel pairs across an edge; p points at the first pixel after the edge, across steps
// over the edge and along moves to the next pair.
void FilterEdge(std::uint8_t* p, std::ptrdiff_t across, std::ptrdiff_t along, int limit) noexcept
{
    for (int i = 0; i < 12; ++i, p += along) {
        const int d = (p[-2 * across] - p[across]) + 3 * (p[0] - p[-across]);
        const int v = Bounded((d + 4) >> 3, limit);
        p[-across] = Clamp(p[-across] + v);
        p[0] = Clamp(p[0] - v);
    }
}

} // namespace

void DeblockPredictionSource(std::uint8_t* block, std::ptrdiff_t stride, int dx, int dy, int limit) noexcept
{
    if (dx & 7)
        FilterEdge(block + 10 - (dx & 7), 1, stride, limit);
    if (dy & 7)
        FilterEdge(block + stride * (10 - (dy & 7)), stride, 1, limit);
}

} // namespace vp6

// Picture planes.
#include "codec/vp6/Picture.h"

namespace vp6 {

void Picture::Allocate(int width, int height)
{
    for (std::size_t i = 0; i < Planes.size(); ++i) {
        Plane& p = Planes[i];
        // Planes 1 and 2 take half the luma size by integer division; a 176x144 picture gets 88x72
        // chroma planes with no row padding.
        const int w = i == 0 ? width : width / 2;
        const int h = i == 0 ? height : height / 2;
        if (p.Width == w && p.Height == h)
            continue;
        p.Width = w;
        p.Height = h;
        p.Stride = w;
        p.Pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    }
}

PlaneView Picture::View(int plane) const noexcept
{
    const Plane& p = Planes[static_cast<std::size_t>(plane)];
    if (p.Height == 0)
        return {};
    // Starting at the last coded row with the negated stride makes view row 0 the bottom coded
    // row.
    return {p.Row(p.Height - 1), -p.Stride, p.Width, p.Height};
}

} // namespace vp6

// Pictures: three 8-bit planes (Y, then U and V at half the width and height) in the coded
// orientation, where row 0 is the first coded row. VP6 as EA's movies and AVIs carry it codes
// the picture bottom up, so a view for display walks the rows backwards (View).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vp6 {

struct Plane {
    std::vector<std::uint8_t> Pixels;
    int Width = 0;
    int Height = 0;
    std::ptrdiff_t Stride = 0;

    std::uint8_t* Row(int y) noexcept { return Pixels.data() + y * Stride; }
    const std::uint8_t* Row(int y) const noexcept { return Pixels.data() + y * Stride; }
};

// A read-only plane in display orientation. Stride may be negative.
struct PlaneView {
    const std::uint8_t* Top = nullptr; // the first displayed row
    std::ptrdiff_t Stride = 0;
    int Width = 0;
    int Height = 0;

    std::span<const std::uint8_t> Row(int y) const noexcept
    {
        return {Top + y * Stride, static_cast<std::size_t>(Width)};
    }
};

struct Picture {
    std::array<Plane, 3> Planes;

    // Width and height are multiples of 16. Allocates only when the size changes.
    void Allocate(int width, int height);
    int Width() const noexcept { return Planes[0].Width; }
    int Height() const noexcept { return Planes[0].Height; }

    // Plane 0, 1 or 2 upright: the last coded row first.
    PlaneView View(int plane) const noexcept;
};

} // namespace vp6

// Four values side by side, for the transforms that run on four subbands or four time slots at
// once. A transform written once over T = float and T = Lanes4 gives each lane exactly the
// operations of the float form, in the same order, so both give the same bits; the compiler
// turns the lane loops into vector instructions.
#pragma once

#include <array>
#include <cstddef>

namespace layer3 {

struct Lanes4 {
    std::array<float, 4> v;
};

inline Lanes4 operator+(Lanes4 a, const Lanes4& b) noexcept
{
    for (std::size_t s = 0; s < 4; ++s)
        a.v[s] += b.v[s];
    return a;
}

inline Lanes4 operator-(Lanes4 a, const Lanes4& b) noexcept
{
    for (std::size_t s = 0; s < 4; ++s)
        a.v[s] -= b.v[s];
    return a;
}

inline Lanes4 operator*(Lanes4 a, float c) noexcept
{
    for (std::size_t s = 0; s < 4; ++s)
        a.v[s] *= c;
    return a;
}

inline Lanes4 operator*(float c, Lanes4 a) noexcept
{
    for (std::size_t s = 0; s < 4; ++s)
        a.v[s] = c * a.v[s];
    return a;
}

inline Lanes4& operator*=(Lanes4& a, float c) noexcept
{
    return a = a * c;
}

} // namespace layer3

// Samples in -1 ... 1 to 16-bit: scaled by 32768, rounded to the nearest value (ties to even),
// clipped to -32768 ... 32767 (a value that is no number gives 0). With dither, triangular noise
// of one step either way (two uniform values subtracted) is added before rounding, which turns
// the rounding error of a finer source into steady noise instead of distortion that follows the
// signal.
#pragma once

#include <cstdint>
#include <span>

namespace ea::sound {

class Pcm16 {
public:
    explicit Pcm16(bool dither) : dither_(dither) {}

    // out.size() == in.size().
    void Convert(std::span<const double> in, std::span<std::int16_t> out);

private:
    double Uniform();

    bool dither_;
    std::uint64_t random_ = 0x9E3779B97F4A7C15u; // a fixed seed: the same input gives the same output
};

} // namespace ea::sound

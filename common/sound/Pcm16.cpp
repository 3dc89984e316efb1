#include "sound/Pcm16.h"

#include <algorithm>
#include <cmath>

namespace ea::sound {

double Pcm16::Uniform()
{
    // xorshift64*: fast, and plenty for dither.
    random_ ^= random_ >> 12;
    random_ ^= random_ << 25;
    random_ ^= random_ >> 27;
    return static_cast<double>((random_ * 0x2545F4914F6CDD1Du) >> 11) * 0x1.0p-53;
}

namespace {

// Rounds a value in the 16-bit range to the nearest whole number, ties to even: adding 1.5 x 2^52
// leaves no fraction bits, so the addition itself rounds (in the default rounding mode, as
// nearbyint would), and the subtraction is exact. Unlike a call to the library it stays inline.
inline double RoundNearest(double v)
{
    constexpr double kShifter = 0x1.8p52;
    return (v + kShifter) - kShifter;
}

// Clips to the 16-bit range. A value that is no number (a damaged float file) becomes silence:
// converted as it is it would give no defined sample.
inline double Clip16(double v)
{
    return std::isnan(v) ? 0.0 : std::clamp(v, -32768.0, 32767.0);
}

} // namespace

void Pcm16::Convert(std::span<const double> in, std::span<std::int16_t> out)
{
    if (!dither_) {
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = static_cast<std::int16_t>(RoundNearest(Clip16(in[i] * 32768.0)));
        return;
    }
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double v = in[i] * 32768.0 + (Uniform() - Uniform());
        out[i] = static_cast<std::int16_t>(RoundNearest(Clip16(v)));
    }
}

} // namespace ea::sound

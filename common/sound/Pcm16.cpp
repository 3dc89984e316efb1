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

void Pcm16::Convert(std::span<const double> in, std::span<std::int16_t> out)
{
    for (std::size_t i = 0; i < in.size(); ++i) {
        double v = in[i] * 32768.0;
        if (dither_)
            v += Uniform() - Uniform();
        v = std::nearbyint(std::clamp(v, -32768.0, 32767.0));
        out[i] = static_cast<std::int16_t>(v);
    }
}

} // namespace ea::sound

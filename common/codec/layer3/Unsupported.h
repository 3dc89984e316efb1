// The decoder's refusal of a stream it has no tools for. It travels as the decoding run's
// own error type, marked with a code that names the missing feature.
#pragma once

#include "spoolcat/RunError.h"

#include <cstdint>

namespace layer3 {

inline constexpr std::uint32_t kNoLsfScalefactors = 0xC0DE015F;   // MPEG-2 / MPEG-2.5 granules
inline constexpr std::uint32_t kNoIntensityStereo = 0xC0DE0015;   // joint stereo with intensity

[[noreturn]] inline void RaiseUnsupported(std::uint32_t code)
{
    throw spoolcat::RunError(code == kNoIntensityStereo
                                 ? "Layer III: intensity stereo is not supported (0xC0DE0015)"
                                 : "Layer III: MPEG-2/2.5 scale factors are not supported (0xC0DE015F)",
                             code);
}

} // namespace layer3

// The decoder's own outcomes: the status of SetInput, and the error it throws for a stream it
// has no tools for, marked with a code that names the missing feature.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace layer3 {

// What SetInput did with a chunk's frames.
enum class InputStatus : std::int32_t {
    Accepted = 0,
    StillRunning = -1, // the previous chunk still has samples and bytes left; nothing changed
    TooShort = -2,     // fewer than 10 bytes; nothing changed
};

inline constexpr std::uint32_t kNoLsfScalefactors = 0xC0DE015F;   // MPEG-2 / MPEG-2.5 granules
inline constexpr std::uint32_t kNoIntensityStereo = 0xC0DE0015;   // joint stereo with intensity

class UnsupportedStream : public std::runtime_error {
public:
    explicit UnsupportedStream(std::uint32_t code)
        : std::runtime_error(code == kNoIntensityStereo
                                 ? "Layer III: intensity stereo is not supported (0xC0DE0015)"
                                 : "Layer III: MPEG-2/2.5 scale factors are not supported (0xC0DE015F)"),
          code_(code)
    {
    }

    std::uint32_t Code() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

[[noreturn]] inline void RaiseUnsupported(std::uint32_t code)
{
    throw UnsupportedStream(code);
}

} // namespace layer3

// The decoder's own outcomes: the status of SetInput, and its error type for a stream it has no
// tools for, marked with a code that names the missing feature. The two codes named the
// features that codec-23 streams once lacked (MPEG-2/2.5 granules, intensity stereo); both are
// decoded now, and frames with reserved fields or another sample rate end their chunk instead,
// so no frame raises it today. The codec-23 glue still turns it into the run's failure.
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

} // namespace layer3

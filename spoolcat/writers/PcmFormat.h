// The 16-bit PCM that the audio decoders deliver, as the AVI and WAV headers describe it.
#pragma once

#include "io/File.h"

#include <cstdint>

namespace spoolcat {

// RIFF positions and sizes are signed 32-bit: an output stays below 2 GiB.
inline constexpr std::int64_t kMaxOutputBytes = 0x7FFFFFFF;

struct PcmFormat {
    std::int32_t Channels = 1;
    std::int32_t BitsPerSample = 16;
    std::int32_t SampleRate = 22050;
    std::int32_t SampleCount = 0; // samples per channel in the whole stream
};

// Writes the 18-byte WAVEFORMATEX of the format at the file's current position.
void WriteWaveFormat(ea::io::File& file, const PcmFormat& format);

} // namespace spoolcat

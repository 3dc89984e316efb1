// The WAV output of an audio-only stream: "fmt " with an 18-byte WAVEFORMATEX, then one "data"
// chunk that every decoded audio chunk is appended to.
#pragma once

#include "writers/PcmFormat.h"
#include "writers/RiffChunk.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace spoolcat {

class WavWriter {
public:
    // Creates the file and writes everything up to the first PCM byte. No write takes the file
    // past `limit` bytes.
    WavWriter(const std::string& fileName, const PcmFormat& format, std::int64_t limit = kMaxOutputBytes);

    // Appends interleaved little-endian 16-bit samples to the "data" chunk.
    void AppendPcm(std::span<const std::uint8_t> pcm);
    // Writes out what is buffered, so that a file that cannot be written fails now.
    void Flush();
    // Completes the sizes and closes the file.
    void Finish();
    // After a failure: finishes what it can and closes the file; never throws.
    void Abandon() noexcept;

private:
    File OutputFile;
    std::optional<TRIFFList> RiffList; // each chunk object lives until its chunk is finished
    std::optional<TRIFFChunk> DataChunk;
};

} // namespace spoolcat

// The WAV output of an audio-only stream: "fmt " with an 18-byte WAVEFORMATEX, then one "data"
// chunk that every decoded audio chunk is appended to.
#pragma once

#include "writers/PcmFormat.h"
#include "writers/RiffChunk.h"

#include "io/AtomicOutputFile.h"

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
    // Completes the sizes and puts the file in place under its name.
    void Finish();
    // After a failure: a file that holds a sample is finished and put in place as far as it goes;
    // one that holds none, or cannot be finished (a full disk), is dropped and any file of its
    // name stays as it was. Never throws.
    void Abandon() noexcept;

private:
    // The file is written beside its name and renamed into place when finished.
    ea::io::AtomicOutputFile Output;
    File& OutputFile;
    std::uint64_t PcmBytesWritten = 0;
    std::optional<TRIFFList> RiffList; // each chunk object lives until its chunk is finished
    std::optional<TRIFFChunk> DataChunk;
};

} // namespace spoolcat

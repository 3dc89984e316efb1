// The EA audio stream file that goes into a movie: its "SCHl" header chunk, then its other chunks
// ("SCCl", "SCDl", "SCLl", "SCEl"), which the movie takes one after each frame, copied whole.
#pragma once

#include "io/AtomicOutputFile.h"
#include "io/File.h"

#include <cstdint>
#include <filesystem>

namespace moviemux {

// What the movie takes its audio chunks from: an EA audio stream file, or a sound file encoded on
// the way (EncodedAudio). Size and Position measure the progress in the source's own units.
class AudioChunks {
public:
    virtual ~AudioChunks() = default;
    virtual std::uint64_t Size() const noexcept = 0;
    virtual std::uint64_t Position() const noexcept = 0;
    // Writes the "SCHl" chunk.
    virtual void CopyHeader(ea::io::AtomicOutputFile& movie) = 0;
    // Writes the next chunk; false when the stream is used up.
    virtual bool CopyNextChunk(ea::io::AtomicOutputFile& movie) = 0;
};

class AudioStream final : public AudioChunks {
public:
    // Opens the file and checks its "SCHl" chunk; throws MuxError("Wrong sound data!") when the
    // file does not start with one that fits in it, FileError when it cannot be read.
    explicit AudioStream(const std::filesystem::path& name);

    std::uint64_t Size() const noexcept override { return size_; }
    std::uint64_t Position() const noexcept override { return static_cast<std::uint64_t>(file_.Position()); }

    // Copies the "SCHl" chunk.
    void CopyHeader(ea::io::AtomicOutputFile& movie) override;

    // Copies the next chunk; false when the stream is used up. A chunk whose size is below a head's
    // or runs past the end of the file ends the stream where it stands.
    bool CopyNextChunk(ea::io::AtomicOutputFile& movie) override;

private:
    ea::io::File file_;
    std::uint64_t size_ = 0;
    std::uint32_t headerSize_ = 0;
    bool ended_ = false;
};

} // namespace moviemux

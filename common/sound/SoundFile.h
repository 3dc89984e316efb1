// A sound file read through libsndfile (WAV of every sample kind, AIFF, FLAC, Ogg Vorbis/Opus,
// MP3 and whatever else the library reads), as interleaved samples in -1 ... 1.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace ea::sound {

class SoundFile {
public:
    // Opens a file by its UTF-8 name. Throws SoundFileError when the library cannot read it or
    // it holds no samples.
    explicit SoundFile(std::string name);
    ~SoundFile();
    SoundFile(SoundFile&&) noexcept;
    SoundFile& operator=(SoundFile&&) noexcept;

    const std::string& Name() const noexcept { return name_; }
    int Channels() const noexcept { return channels_; }
    int SampleRate() const noexcept { return rate_; }
    // Samples per channel as the file announces them.
    std::uint64_t Frames() const noexcept { return frames_; }
    // True when every sample is a 16-bit value or narrower, so that nothing needs rounding.
    bool Exact16() const noexcept { return exact16_; }

    // Reads up to into.size() / Channels() groups; returns the groups read, 0 at the end.
    // Throws SoundFileError when the library reports a read error.
    std::size_t Read(std::span<double> into);

private:
    struct Handle;
    std::string name_;
    std::unique_ptr<Handle> handle_;
    int channels_ = 0;
    int rate_ = 0;
    std::uint64_t frames_ = 0;
    bool exact16_ = false;
};

} // namespace ea::sound

// A sound file read through libsndfile (WAV of every sample kind, AIFF, FLAC, Ogg Vorbis/Opus,
// MP3 and whatever else the library reads), as interleaved samples in -1 ... 1. The library
// reads it through SoundBytes, so that a pipe works as a file does and the bytes may lie in
// memory. Its length is measured, not taken on trust: a header may announce more than the file
// holds, or no length at all.
#pragma once

#include "sound/SoundHeader.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace ea::sound {

class SoundBytes;

// How long a sound is: the samples per channel it holds, and what its header or length tag
// announces where it gives a length.
struct SoundLength {
    std::uint64_t Frames = 0;
    std::optional<std::uint64_t> Announced;

    bool Short() const noexcept { return Announced && Frames < *Announced; }
};

// "'NAME' ends after 24989 of the 423360 samples its header announces (0.57 of 9.60 s)" for a
// short sound; empty when nothing is missing.
std::string ShortSoundText(const std::string& name, const SoundLength& length, int sampleRate);

class SoundFile {
public:
    // Opens a file by its UTF-8 name; a stream (a pipe, standard input) is copied whole first.
    // Throws SoundFileError when the library cannot read it or it holds no samples.
    explicit SoundFile(std::string name);
    // The same over bytes in memory, which must stay while the file lives; `name` is for messages.
    SoundFile(std::string name, std::span<const std::uint8_t> bytes);
    ~SoundFile();
    SoundFile(SoundFile&&) noexcept;
    SoundFile& operator=(SoundFile&&) noexcept;

    const std::string& Name() const noexcept { return name_; }
    int Channels() const noexcept { return channels_; }
    int SampleRate() const noexcept { return rate_; }
    // True when every sample is a 16-bit value or narrower, so that nothing needs rounding.
    bool Exact16() const noexcept { return exact16_; }

    // The samples per channel the file holds and those it announces. Where the length does not
    // follow from the file's size (compressed sound, or no length given), the file is read through
    // once to count them, no further than past `most`; it is then read again from its start.
    // Called before the first Read. Throws SoundFileError for a read error and for a file that
    // holds no sound.
    SoundLength Measure(std::uint64_t most = std::numeric_limits<std::uint64_t>::max());

    // Reads up to into.size() / Channels() groups; returns the groups read, 0 at the end.
    // Throws SoundFileError when the library reports a read error.
    std::size_t Read(std::span<double> into);

private:
    struct Handle;
    SoundFile(std::string name, std::unique_ptr<SoundBytes> bytes);
    // Opens the library over the bytes (again, after a measurement).
    void OpenLibrary();

    std::string name_;
    std::unique_ptr<SoundBytes> bytes_;
    std::unique_ptr<Handle> handle_;
    HeaderLength header_;
    int channels_ = 0;
    int rate_ = 0;
    int format_ = 0;
    std::int64_t libraryFrames_ = 0;
    bool exact16_ = false;
};

} // namespace ea::sound

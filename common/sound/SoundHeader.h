// The length a WAV or AIFF file's header announces, read from the header itself: libsndfile
// reports what the file holds, not what it was meant to hold, so a file cut short could not be
// told otherwise. A program that writes to a pipe cannot go back to fill in the length, and puts
// a mark there instead: 0, or a size of 0x7F000000 bytes or more (FFmpeg writes 0xFFFFFFFF, SoX
// 0x7FFFF000 and 0x7F000008); such a header announces no length. A WAV data size of 0 also
// makes libsndfile read no sample at all: its place is given so that it can be shown as "to the
// end of the file".
#pragma once

#include <cstdint>
#include <optional>

namespace ea::sound {

class SoundBytes;

struct HeaderLength {
    bool Recognized = false;                 // a WAV (RIFF, RIFX) or AIFF/AIFC header was found
    std::optional<std::uint64_t> Frames;     // the samples per channel it announces
    std::optional<std::int64_t> OpenDataSize; // where a WAV data size of 0 stands
};

// Walks the file's chunks up to the sound's own (at most a few thousand of them).
HeaderLength ReadHeaderLength(SoundBytes& bytes);

} // namespace ea::sound

// MovieMux: builds an EA .vp6 movie from an AVI with VP6 video and an optional EA audio stream,
// and the probes the window uses to look into the chosen files. No window-system dependency.
#pragma once

#include "ea/AudioFormat.h"
#include "ea/Container.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace moviemux {

// Where a conversion reports how far it got: a maximum (a file's length) and a position within it.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void SetMaximum(std::uint64_t maximum) = 0;
    virtual void SetPosition(std::uint64_t position) = 0;
};

// Every failure of a conversion or a probe: the text is what the user is shown.
class MuxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The audio file name that means "no audio".
inline constexpr const char* kNoAudio = "none~";

// How a sound file given as the audio is encoded: EA-XA (codec 10) or EA Layer III (codec 23, at
// Bitrate kbit/s, 0 for the rate's default). An EA audio stream file is copied as it is.
struct SoundCoding {
    std::int32_t Codec = ea::kCodecEAXA;
    int Bitrate = 0;
};

// Writes OutputFileName from VideoFileName and AudioFileName (or kNoAudio). Throws MuxError.
// The audio is an EA audio stream file, or a sound file (where this build reads them: see
// IsSoundFile), which is encoded by Coding with one chunk per video frame.
// The movie appears only complete: it is written beside the target and renamed over it at the end.
void ConvertToMovie(ProgressSink& VideoProgress, ProgressSink& AudioProgress,
                    const std::filesystem::path& VideoFileName, const std::filesystem::path& AudioFileName,
                    const std::filesystem::path& OutputFileName, const SoundCoding& Coding = {});

// The probes read the RIFF header (the "hdrl" list, its first "vids" stream and, for the frame
// count, its "odml" list), never past the file's end. A file that cannot be opened throws MuxError.

// True for a RIFF file of form "AVI "; false for anything else, a shorter file included.
// A file that cannot be opened throws MuxError.
bool IsAviFile(const std::filesystem::path& FileName);

// The input that writing OutputFileName would replace: "video" or "audio" when the output names
// that very file (also through a link), nothing otherwise or when the output does not exist yet.
// AudioFileName may be kNoAudio.
std::optional<std::string_view> InputAt(const std::filesystem::path& OutputFileName,
                                        const std::filesystem::path& VideoFileName,
                                        const std::filesystem::path& AudioFileName);

// 1 for a VP60 handler code (any case), 2 for VP61, 0 for anything else or a file that is no AVI.
std::uint8_t GetVP6Profile(const std::filesystem::path& FileName);

// True when the audio stream file carries a GSTR header (bytes 8-11, upper case); false for a shorter file.
bool IsGSTRStream(const std::filesystem::path& FileName);

// Fills CodecTag, FrameScale, FrameRate, FrameCount, MaxFrameSize, FrameWidth, FrameHeight. The
// count is the "dmlh" total of an OpenDML file, which counts the frames of every RIFF part.
// Throws MuxError for a file that is no AVI with a video stream.
void ReadVideoInfo(const std::filesystem::path& FileName, ea::MovieHeader& Header);

// Copies the audio header marker (bytes 8-11) into Header.CodecTag; throws MuxError for a shorter file.
void ReadSoundInfo(const std::filesystem::path& FileName, ea::MovieHeader& Header);

// A sound file that is no EA audio stream but can be encoded into one (WAV, AIFF, FLAC, Ogg, MP3),
// and the probe's "Codec version:" line for it; false and nothing in a build without sound input.
bool IsSoundFile(const std::filesystem::path& FileName);
bool CanEncodeSoundFiles();
// Whether sound files can be encoded as EA Layer III (codec 23): this build has libmp3lame.
bool CanEncodeLayer3();
std::optional<std::string> SoundFileCodecText(const std::filesystem::path& FileName);

} // namespace moviemux

// The texts that Reelbinder shows about the chosen files, shared by the window and reelbinder-cli
// so that both say the same: the refusals, the information labels and the default output name.
#pragma once

#include "ea/Container.h"

#include <string>
#include <string_view>

namespace moviemux {

inline constexpr std::string_view kVP61Refused = "VP61 profile not supported yet! VP60 only!";
inline constexpr std::string_view kNotVP6Refused = "Supported only On2 Technologies VP6 codec!";
inline constexpr std::string_view kNotGSTRRefused = "Supported only Generic stream audio!";
// The audio dialog's filter for sound files that are encoded on the way.
inline constexpr const char* kSoundFilesFilter = "Sound files to encode (*.wav *.aif *.aiff *.flac *.ogg *.opus *.mp3)";
inline constexpr std::string_view kConversionComplete = "Convertion complete!";

std::string VideoCodecText(const ea::MovieHeader& video);     // "VP6 codec profile: VP60"
std::string FrameResolutionText(const ea::MovieHeader& video); // "Frame resolution: 320x240 px"
std::string VideoLengthText(const ea::MovieHeader& video);     // "Video length: 80 frames"
std::string MaxFrameDataText(const ea::MovieHeader& video);    // "Max size of framedata: 12345"
std::string VideoRateText(const ea::MovieHeader& video);       // "Video rate: 15 fps", "Video rate: n/a"
std::string AudioCodecText(const ea::MovieHeader& audio);      // "Codec version: GSTR"

// "The output "same.vp6" is the video input": an output that would be written over the video or
// the audio it is built from. Each program adds how to name another one.
std::string OutputIsInputText(const std::string& outputFileName, std::string_view input);

// The movie's name when the user gives none: the video's name without its last 4 characters,
// followed by ".vp6" ("intro.avi" -> "intro.vp6", "intro.mpeg" -> "intro..vp6").
std::string DefaultOutputName(const std::string& videoFileName);

} // namespace moviemux

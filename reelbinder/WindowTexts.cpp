// The texts that Reelbinder shows about the chosen files.
#include "WindowTexts.h"

#include "MuxFiles.h"

#include <cmath>
#include <cstdio>

namespace moviemux {

namespace {

// The four characters of a code as they stand, up to the first zero byte.
std::string CodeText(ea::FourCC code)
{
    return ea::FourCCText(code).data();
}

} // namespace

std::string VideoCodecText(const ea::MovieHeader& video)
{
    return "VP6 codec profile: " + CodeText(video.CodecTag);
}

std::string FrameResolutionText(const ea::MovieHeader& video)
{
    return "Frame resolution: " + std::to_string(video.FrameWidth) + "x" + std::to_string(video.FrameHeight) + " px";
}

std::string VideoLengthText(const ea::MovieHeader& video)
{
    return "Video length: " + std::to_string(video.FrameCount) + " frames";
}

std::string MaxFrameDataText(const ea::MovieHeader& video)
{
    return "Max size of framedata: " + std::to_string(video.MaxFrameSize);
}

// Frames per second in fixed notation without decimals, rounded half away from zero (30000/1001
// shows 30); a scale of 0 leaves the rate undefined.
std::string VideoRateText(const ea::MovieHeader& video)
{
    if (video.FrameScale == 0)
        return "Video rate: n/a";
    const double fps = static_cast<double>(video.FrameRate) / static_cast<double>(video.FrameScale);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", std::floor(fps + 0.5));
    return std::string("Video rate: ") + digits + " fps";
}

std::string AudioCodecText(const ea::MovieHeader& audio)
{
    return "Codec version: " + CodeText(audio.CodecTag);
}

std::string OutputIsInputText(const std::string& outputFileName, std::string_view input)
{
    return "The output " + QuotedName(outputFileName) + " is the " + std::string(input) + " input";
}

// Characters, not bytes: names are UTF-8, and a cut inside a character would leave a broken name.
std::string DefaultOutputName(const std::string& videoFileName)
{
    std::size_t cut = videoFileName.size();
    int characters = 0;
    for (; characters < 4 && cut > 0; ++characters) {
        do
            --cut;
        while (cut > 0 && (static_cast<unsigned char>(videoFileName[cut]) & 0xC0) == 0x80);
    }
    if (characters < 4)
        return videoFileName + ".vp6";
    return videoFileName.substr(0, cut) + ".vp6";
}

} // namespace moviemux

// Fuzz target: the four probes of the movie builder over the input as a file, and the texts
// that the window shows about what they read.
#include "FuzzSupport.h"

#include "MovieMux.h"
#include "WindowTexts.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::EnterScratchDir("probes");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = "in.bin";
    fuzz::WriteInput(file, {data, size});
    const std::uint8_t profile = moviemux::GetVP6Profile(file);
    if (profile > 2)
        fuzz::Fail("profile " + std::to_string(profile));
    const bool gstr = moviemux::IsGSTRStream(file);
    ea::MovieHeader header;
    try {
        moviemux::ReadVideoInfo(file, header);
        // Only the sanitizers judge these: any values may be shown.
        [[maybe_unused]] const std::string texts = moviemux::VideoCodecText(header) + moviemux::FrameResolutionText(header) +
                                                   moviemux::VideoLengthText(header) + moviemux::MaxFrameDataText(header) +
                                                   moviemux::VideoRateText(header);
    } catch (const moviemux::MuxError&) {
        if (profile != 0)
            fuzz::Fail("a profile but no video information");
    }
    try {
        moviemux::ReadSoundInfo(file, header);
        [[maybe_unused]] const std::string codec = moviemux::AudioCodecText(header);
        if (gstr != (header.CodecTag == ea::kGSTR))
            fuzz::Fail("the audio probes disagree");
    } catch (const moviemux::MuxError&) {
        if (gstr)
            fuzz::Fail("a GSTR stream without sound information");
    }
    return 0;
}

// Fuzz target: the tagged audio header alone, the input taken as an SCHl payload.
#include "FuzzSupport.h"

#include "audio/AudioHeader.h"
#include "audio/EAXA.h"
#include "driver/AVISaver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::SilenceConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    spoolcat::TAVISaver state;
    spoolcat::ReadAudioStreamHeader(state, {data, size});
    // The decoders index their per-channel state by the channel count of a decodable stream.
    if (state.AudioSupported && (state.Channels < 1 || state.Channels > spoolcat::kXAMaxChannels))
        fuzz::Fail("a stream of " + std::to_string(state.Channels) + " channels counts as decodable");
    return 0;
}

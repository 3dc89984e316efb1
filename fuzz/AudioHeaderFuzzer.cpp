// Fuzz target: the tagged audio header alone, the input taken as an SCHl payload.
#include "FuzzSupport.h"

#include "codec/eaxa/XaPredictor.h"
#include "driver/AVISaver.h"
#include "driver/StreamAudio.h"
#include "ea/AudioHeader.h"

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
    if (state.AudioSupported && (state.Channels < 1 || state.Channels > eaxa::kMaxChannels))
        fuzz::Fail("a stream of " + std::to_string(state.Channels) + " channels counts as decodable");
    // A header the writer stores from what was read reads back as the same values.
    if (const auto format = ea::LoadAudioHeader({data, size})) {
        const auto again = ea::LoadAudioHeader(ea::StoreAudioHeader(*format));
        if (!again || again->Channels != format->Channels || again->SampleRate != format->SampleRate ||
            again->SampleCount != format->SampleCount || again->Codec != format->Codec ||
            again->Revision != format->Revision || again->Marker != format->Marker)
            fuzz::Fail("a stored header does not read back as the values it was stored from");
    }
    return 0;
}

// Fuzz target: DecodeEAXA alone. The first input byte sets the stream: channels (bits 0-2,
// 0 to 7), revision (bits 3-4) and byte order (bit 5); the rest is the SCDl payload, held in a
// buffer of exactly its size so that any read past it is caught.
#include "FuzzSupport.h"

#include "audio/EAXA.h"
#include "driver/AVISaver.h"

#include <vector>

namespace {

constexpr std::size_t kFrameSamples = 28;
constexpr std::size_t kSmallestFrame = 15;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    spoolcat::TAVISaver state;
    state.Channels = data[0] & 7;
    state.Revision = (data[0] >> 3) & 3;
    state.BigEndianStream = ((data[0] >> 5) & 1) != 0;
    const std::vector<std::uint8_t> payload(data + 1, data + size);
    spoolcat::DecodeEAXA(state, payload);

    if (static_cast<std::size_t>(state.PcmSize) != state.PcmBuffer.size() * sizeof(std::int16_t))
        fuzz::Fail("PcmSize does not match the samples held");
    // No allocation beyond what the payload can back: one 15-byte frame per 28 samples.
    const std::size_t most = (payload.size() / kSmallestFrame + 1) * kFrameSamples * 7;
    if (state.PcmBuffer.size() > most)
        fuzz::Fail(std::to_string(state.PcmBuffer.size()) + " samples from a payload of " +
                   std::to_string(payload.size()) + " bytes");
    return 0;
}

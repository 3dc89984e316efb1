// Fuzz target: the EA-XA decoder alone. The first input byte sets the stream: channels (bits 0-2,
// 0 to 7), revision (bits 3-4) and byte order (bit 5); the rest is the SCDl payload, held in a
// buffer of exactly its size so that any read past it is caught.
#include "FuzzSupport.h"

#include "codec/eaxa/EaxaDecoder.h"

#include <array>
#include <vector>

namespace {

constexpr std::size_t kFrameSamples = 28;
constexpr std::size_t kSmallestFrame = 15;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const eaxa::ChunkFormat format{data[0] & 7, (data[0] >> 3) & 3, ((data[0] >> 5) & 1) != 0};
    std::array<eaxa::XAHistorySlot, eaxa::kMaxChannels> history{};
    const std::vector<std::uint8_t> payload(data + 1, data + size);
    std::vector<std::int16_t> pcm;
    const eaxa::DecodeStatus status = eaxa::DecodeChunk(format, payload, history, pcm);

    if (status != eaxa::DecodeStatus::Decoded && !pcm.empty())
        fuzz::Fail("a refused chunk left samples");
    if (pcm.size() % static_cast<std::size_t>(format.Channels == 0 ? 1 : format.Channels) != 0)
        fuzz::Fail("the samples are not whole groups of channels");
    // No allocation beyond what the payload can back: one 15-byte frame per 28 samples.
    const std::size_t most = (payload.size() / kSmallestFrame + 1) * kFrameSamples * 7;
    if (pcm.size() > most)
        fuzz::Fail(std::to_string(pcm.size()) + " samples from a payload of " + std::to_string(payload.size()) +
                   " bytes");
    return 0;
}

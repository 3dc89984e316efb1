// Sends each SCDl payload to the decoder of the stream's codec.
#pragma once

#include <cstdint>
#include <span>

namespace spoolcat {

class TAVISaver;

// Decodes one SCDl payload into PcmBuffer/PcmSize. The payload is followed in memory by at
// least kPayloadSlack writable bytes. A codec without a decoder here leaves no samples.
void DecodeAudioChunk(TAVISaver& state, std::span<std::uint8_t> payload);

} // namespace spoolcat

// Walks one stream of an EA file chunk by chunk and sends each chunk to its place: headers into
// the state, frames into the AVI, audio through its decoder into the AVI or WAV.
#pragma once

#include <cstdint>
#include <string>

namespace spoolcat {

class TAVISaver;

// Decodes the stream whose first chunk head is at startPosition and finishes its output.
// Returns where the next stream starts (its first non-zero byte), or 0 when none follows.
std::int64_t DemuxStream(TAVISaver& state, std::int64_t startPosition, const std::string& fileName);

} // namespace spoolcat

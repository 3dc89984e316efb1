// The tagged audio header of an SCHl chunk (channels, rate, sample count, revision, codec) and
// the stream's byte order, which the marker in front of the header decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace spoolcat {

class TAVISaver;

// Codec numbers of the tagged header.
inline constexpr std::int32_t kCodecEAXA = 10;
inline constexpr std::int32_t kCodecMpeg = 23;

void SetAudioDefaults(TAVISaver& state);
// Reads the items of a tagged header until its 0xFF end byte or the end of the bytes, whichever
// comes first, then decides whether the stream can be decoded.
void ParseAudioHeader(TAVISaver& state, std::span<const std::uint8_t> header);
// The header behind "PT\0\0" (little-endian stream) or "GSTR" and 4 more bytes (big-endian stream).
void ParsePTHeader(TAVISaver& state, std::span<const std::uint8_t> payload);
void ParseGSTRHeader(TAVISaver& state, std::span<const std::uint8_t> payload);
// All an SCHl chunk does to the state: defaults, a fresh EA-XA history, the header by its marker.
void ReadAudioStreamHeader(TAVISaver& state, std::span<const std::uint8_t> payload);

// count bytes from the cursor as a big-endian number (the last four count); the caller makes
// sure they are there. A count of 0 or less reads nothing and gives 0.
std::uint32_t ReadBE(std::span<const std::uint8_t> bytes, std::size_t& cursor, std::int64_t count);
// A 32-bit value loaded little-endian from a chunk, in the byte order of the state's stream.
std::uint32_t StreamValue(const TAVISaver& state, std::uint32_t value);

} // namespace spoolcat

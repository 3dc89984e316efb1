// A stream's audio as the chunk loop meets it: the SCHl header into the state (and the console
// lines it calls for), the stream's byte order, the Layer III glue's life from SCHl to SCEl, and
// each SCDl through its codec into the state's PCM hand-over.
#pragma once

#include <cstdint>
#include <span>

namespace spoolcat {

class TAVISaver;

// The header values before any item is read: 1 channel, 16 bits, 22050 Hz, revision 0, codec 10.
void SetAudioDefaults(TAVISaver& state);
// All an SCHl chunk does to the state: defaults, a fresh EA-XA history, the header behind its
// marker with the stream's byte order, and whether the audio can be decoded. An undecodable
// stream is told on standard output ("unsupp audio type = 7").
void ReadAudioStreamHeader(TAVISaver& state, std::span<const std::uint8_t> payload);
// A 32-bit value loaded little-endian from a chunk, in the byte order of the state's stream.
std::uint32_t StreamValue(const TAVISaver& state, std::uint32_t value);

// At an SCHl: releases the stream's Layer III glue, then sets up a new one when the header just
// read gives a decodable codec-23 stream.
void MpegAudioOpen(TAVISaver& state);
// At an SCEl (and wherever a stream's glue goes): releases it.
void MpegAudioClose(TAVISaver& state);

// Decodes one SCDl payload into PcmBuffer/PcmSize by the stream's codec.
void DecodeAudioChunk(TAVISaver& state, std::span<const std::uint8_t> payload);

} // namespace spoolcat

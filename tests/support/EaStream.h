// Test-side builders for EA files: chunks, tagged audio headers, movie headers and whole EA-XA
// audio streams made by the test encoder. Every fixture of the spoolcat tests is built from these.
#pragma once

#include "ea/AudioHeader.h"
#include "ea/Container.h"
#include "support/Files.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace eatest {

void Append(Bytes& to, std::span<const std::uint8_t> bytes);
void AppendLE32(Bytes& to, std::uint32_t v);
void AppendBE32(Bytes& to, std::uint32_t v);
Bytes Text(std::string_view s);

// One EA chunk: id, size of the whole chunk, payload; with pad, a 0 byte after an odd payload.
Bytes Chunk(std::string_view id, std::span<const std::uint8_t> payload, bool pad = true);

// One item of a tagged audio header; the value is written big-endian in `Bytes` bytes.
using HeaderItem = ea::AudioHeaderItem;
// "PT\0\0" or "GSTR" + 4 bytes, then 0xFD, the items and the 0xFF end byte.
Bytes PtHeader(std::initializer_list<HeaderItem> items);
Bytes GstrHeader(std::initializer_list<HeaderItem> items);

Bytes MovieHeader(std::uint16_t width, std::uint16_t height, std::uint32_t frames, std::uint32_t maxFrame,
                  std::uint32_t rate, std::uint32_t scale);

// An EA-XA stream as an encoder would write it.
struct EaxaStreamOptions {
    int Channels = 1;
    int SampleRate = 22050;
    int Revision = 0;       // below 2: 4 history bytes before each channel's frames
    bool Gstr = false;      // GSTR header (big-endian counts) instead of PT
    bool CodecItem = true;  // write the 0xA0 codec item
    bool RevisionItem = true;
    int SamplesPerChunk = 1120;
    int PcmFrameEvery = 0;  // every k-th frame of a channel as an 0xEE frame; 0 for none
};

// Encodes interleaved 16-bit PCM into the SCDl payloads of a stream, one per chunk.
std::vector<Bytes> EncodeEaxaChunks(const EaxaStreamOptions& options, std::span<const std::int16_t> pcm);
// The whole stream: SCHl, SCCl, the SCDl chunks, SCEl.
Bytes EaxaStream(const EaxaStreamOptions& options, std::span<const std::int16_t> pcm);
// The SCHl payload that EaxaStream writes.
Bytes EaxaStreamHeader(const EaxaStreamOptions& options, std::uint32_t totalSamples);

// What the decoder makes of the encoded stream, computed by the encoder's own model of it.
std::vector<std::int16_t> EaxaExpectedPcm(const EaxaStreamOptions& options, std::span<const std::int16_t> pcm);

} // namespace eatest

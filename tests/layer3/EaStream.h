// Test support: reads EA codec-23 streams (chunk walk with the pad rule, the PT tagged header)
// and decodes them chunk by chunk the way the stream glue does.
#pragma once

#include "ea/Container.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace l3test {

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

struct Chunk {
    ea::FourCC id = 0;
    std::span<const std::uint8_t> payload;
};

// The chunks of one stream, each followed by a pad byte when its size is odd.
std::vector<Chunk> WalkChunks(std::span<const std::uint8_t> file);

// The channel count of a PT or GSTR audio header (tags 0x0B, 0x82), 1 when absent.
int HeaderChannels(std::span<const std::uint8_t> schlPayload);

struct DecodedStream {
    int channels = 0;
    std::vector<std::int16_t> pcm;      // interleaved
    std::vector<std::size_t> chunkSamples; // sample frames per SCDl
};

// Decodes every SCDl of the stream with one decoder, as the stream glue does.
DecodedStream DecodeStream(std::span<const std::uint8_t> file);

// Where the shared reference data lives (the EAT_SHARED_DIR build setting), empty when absent.
std::filesystem::path SharedDir();

} // namespace l3test

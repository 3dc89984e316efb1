// Test helpers: a RIFF file reader and the little-endian reads it stands on.
#pragma once

#include "support/Files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eatest {

std::uint32_t LE32(const Bytes& b, std::size_t at);
std::uint16_t LE16(const Bytes& b, std::size_t at);
std::string FourCCAt(const Bytes& b, std::size_t at);

// A chunk found in a RIFF file: id, payload offset and size.
struct RiffEntry {
    std::string Id;
    std::size_t Offset;
    std::uint32_t Size;
};
// The chunks directly inside the list whose payload (after its type) runs from begin to end.
std::vector<RiffEntry> RiffChildren(const Bytes& file, std::size_t begin, std::size_t end);
// The first child with that id (and, for a list, that type).
std::optional<RiffEntry> FindChunk(const Bytes& file, std::size_t begin, std::size_t end, const std::string& id,
                                   const std::string& listType = "");

// The samples of a WAV file's "data" chunk; empty when there is none.
std::vector<std::int16_t> WavSamples(const Bytes& wav);

} // namespace eatest

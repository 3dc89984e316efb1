// RIFF chunks written front to back: a chunk starts with a size placeholder that Finish patches
// once its payload is written, so lists can be filled without knowing their length in advance.
#pragma once

#include "io/File.h"

#include <ea/Container.h>

#include <cstdint>
#include <span>

namespace spoolcat {

using ea::FourCC;
using ea::io::File;

// The size placeholder of a chunk that is not finished yet.
inline constexpr std::uint32_t ZeroSize = 0;

class TRIFFChunk {
public:
    TRIFFChunk() = default;
    TRIFFChunk(File& file, FourCC id) { Start(file, id); }

    // Writes the id and the placeholder at the file's current position.
    void Start(File& file, FourCC id);
    // Patches the size (everything after the 8-byte head) and writes a 0 pad byte after an
    // odd-sized payload, so the next chunk starts at an even offset.
    void Finish(File& file);

    FourCC ChunkID = 0;
    std::int64_t StartPos = 0;
};

class TRIFFList : public TRIFFChunk {
public:
    TRIFFList() = default;
    TRIFFList(File& file, FourCC listType) { StartList(file, listType); }

    void StartAs(File& file, FourCC listType, FourCC id);
    void StartRiff(File& file, FourCC formType);
    void StartList(File& file, FourCC listType);
};

// A whole chunk whose payload is at hand: the same bytes as Start, payload, Finish, without
// going back to patch the size.
void WriteChunk(File& file, FourCC id, std::span<const std::uint8_t> payload);

} // namespace spoolcat

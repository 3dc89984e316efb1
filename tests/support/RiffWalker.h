// The tests' one RIFF walker, on the core's RIFF vocabulary: the chunks of an AVI or WAV file in
// memory with their list types, the fixed layouts loaded from where they stand, and the
// little-endian reads of single fields.
#pragma once

#include "riff/Avi.h"
#include "support/Files.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace eatest {

std::uint32_t LE32(const Bytes& b, std::size_t at);
std::uint16_t LE16(const Bytes& b, std::size_t at);
std::string FourCCAt(const Bytes& b, std::size_t at);

// A chunk found in a RIFF file, its size as its head says (it may run past its list or the file).
struct RiffEntry {
    std::string Id;
    std::size_t Offset; // of the first payload byte: a list's type
    std::uint32_t Size;
    std::string Type{}; // of a "RIFF" or "LIST" chunk whose type is there; "" for other chunks

    std::size_t Head() const noexcept { return Offset - ea::riff::ChunkHead::kBytes; }
    std::size_t End() const noexcept { return Offset + Size; }
    // A list's chunks start after its type.
    std::size_t Children() const noexcept { return Offset + ea::riff::ListHead::kTypeBytes; }
};

// The chunks directly inside the list whose payload (after its type) runs from begin to end, in
// order; the walk ends where no whole head fits before end and the file's end.
std::vector<RiffEntry> RiffChildren(const Bytes& file, std::size_t begin, std::size_t end);
// Every chunk of the file, each list before its contents, in file order.
std::vector<RiffEntry> RiffTree(const Bytes& file);
// The first child with that id (and, for a list, that type).
std::optional<RiffEntry> FindChunk(const Bytes& file, std::size_t begin, std::size_t end, const std::string& id,
                                   const std::string& listType = "");
// The chunk of the tree whose id or list type is name, after nth others; throws when there is none.
RiffEntry ChunkNamed(const std::vector<RiffEntry>& tree, const std::string& name, std::size_t nth = 0);

// A fixed layout of ea::riff at a position; throws when the file ends first.
template <typename Layout>
Layout LoadAt(const Bytes& file, std::size_t at)
{
    if (at > file.size() || file.size() - at < Layout::kBytes)
        throw std::out_of_range("a layout at " + std::to_string(at) + " runs past the end of the file");
    return Layout::Load(std::span(file).subspan(at).template first<Layout::kBytes>());
}

// The whole entries of an AVI's "idx1" chunk; empty when there is none.
std::vector<ea::riff::IndexEntry> Idx1Entries(const Bytes& avi);

// The samples of a WAV file's "data" chunk; empty when there is none.
std::vector<std::int16_t> WavSamples(const Bytes& wav);

} // namespace eatest

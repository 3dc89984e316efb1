// The RIFF file reader of the tests.
#include "TestFiles.h"

#include "ea/ByteOrder.h"

#include <span>

namespace eatest {

// Reads the four bytes at `at` as a little-endian value; FourCCAt below copies the four bytes at
// `at` as text.
std::uint32_t LE32(const Bytes& b, std::size_t at) { return ea::LoadLE32(b.data() + at); }
std::uint16_t LE16(const Bytes& b, std::size_t at) { return ea::LoadLE16(b.data() + at); }
std::string FourCCAt(const Bytes& b, std::size_t at) { return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4)); }

std::vector<RiffEntry> RiffChildren(const Bytes& file, std::size_t begin, std::size_t end)
{
    std::vector<RiffEntry> children;
    std::size_t at = begin;
    // The walk stops once fewer than 8 header bytes remain before `end` or before the file's end.
    // A size that reaches past either is still recorded as read.
    while (at + 8 <= end && at + 8 <= file.size()) {
        const std::uint32_t size = LE32(file, at + 4);
        children.push_back({FourCCAt(file, at), at + 8, size});
        // An odd-sized payload is followed by one pad byte. A 5-byte chunk at 12 puts the next
        // header at 12 + 8 + 5 + 1 = 26.
        at += 8 + size + (size & 1);
    }
    return children;
}

std::optional<RiffEntry> FindChunk(const Bytes& file, std::size_t begin, std::size_t end, const std::string& id,
                                   const std::string& listType)
{
    // A list's type is the first four bytes of its payload, at e.Offset.
    for (const RiffEntry& e : RiffChildren(file, begin, end))
        if (e.Id == id && (listType.empty() || FourCCAt(file, e.Offset) == listType))
            return e;
    return std::nullopt;
}

std::vector<std::int16_t> WavSamples(const Bytes& wav)
{
    // The children of the RIFF form start at 12, after "RIFF", its size and its form type.
    const auto data = FindChunk(wav, 12, wav.size(), "data");
    if (!data)
        return {};
    return Samples(std::span(wav).subspan(data->Offset, data->Size));
}

} // namespace eatest

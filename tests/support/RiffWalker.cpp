// The tests' RIFF walker.
#include "support/RiffWalker.h"

#include <algorithm>
#include <span>

namespace eatest {

namespace riff = ea::riff;

std::uint32_t LE32(const Bytes& b, std::size_t at) { return ea::LoadLE32(b.data() + at); }
std::uint16_t LE16(const Bytes& b, std::size_t at) { return ea::LoadLE16(b.data() + at); }
std::string FourCCAt(const Bytes& b, std::size_t at) { return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4)); }

// end is clamped to the file, and the at <= end test stops the loop when a padded size jumps past
// end, so end - at cannot wrap. Sizes come from the heads unchecked.
std::vector<RiffEntry> RiffChildren(const Bytes& file, std::size_t begin, std::size_t end)
{
    end = std::min(end, file.size());
    std::vector<RiffEntry> children;
    std::size_t at = begin;
    while (at <= end && end - at >= riff::ChunkHead::kBytes) {
        const auto head = LoadAt<riff::ChunkHead>(file, at);
        RiffEntry e{ea::FourCCText(head.Id).data(), at + riff::ChunkHead::kBytes, head.Size};
        if ((head.Id == riff::kRIFF || head.Id == riff::kLIST) && end - at >= riff::ListHead::kBytes)
            e.Type = ea::FourCCText(LoadAt<riff::ListHead>(file, at).Type).data();
        children.push_back(e);
        // The next head follows the padded payload: a chunk at 12 with size 5 has Offset 20, and
        // the next head is at 26.
        at = e.Offset + riff::PaddedSize(head.Size);
    }
    return children;
}

namespace {

// Depth first: each list is recorded before its contents, and it is walked from after its type to
// its stated end, which RiffChildren clamps to the file.
void AddTree(const Bytes& file, std::size_t begin, std::size_t end, std::vector<RiffEntry>& tree)
{
    for (const RiffEntry& e : RiffChildren(file, begin, end)) {
        tree.push_back(e);
        if (!e.Type.empty())
            AddTree(file, e.Children(), e.End(), tree);
    }
}

} // namespace

std::vector<RiffEntry> RiffTree(const Bytes& file)
{
    std::vector<RiffEntry> tree;
    AddTree(file, 0, file.size(), tree);
    return tree;
}

std::optional<RiffEntry> FindChunk(const Bytes& file, std::size_t begin, std::size_t end, const std::string& id,
                                   const std::string& listType)
{
    // An empty listType matches any chunk with that id, lists or not.
    for (const RiffEntry& e : RiffChildren(file, begin, end))
        if (e.Id == id && (listType.empty() || e.Type == listType))
            return e;
    return std::nullopt;
}

RiffEntry ChunkNamed(const std::vector<RiffEntry>& tree, const std::string& name, std::size_t nth)
{
    for (const RiffEntry& e : tree)
        if ((e.Id == name || e.Type == name) && nth-- == 0)
            return e;
    throw std::invalid_argument("no chunk " + name);
}

std::vector<riff::IndexEntry> Idx1Entries(const Bytes& avi)
{
    std::vector<riff::IndexEntry> entries;
    // Starting at ListHead::kBytes skips the outer RIFF head and its type, so only a direct child
    // of the outer list is found.
    const auto idx1 = FindChunk(avi, riff::ListHead::kBytes, avi.size(), "idx1");
    if (!idx1)
        return entries;
    const std::size_t end = std::min(idx1->End(), avi.size());
    // Only whole 16-byte-style entries are read; a trailing partial entry and anything past the
    // file's end are dropped.
    for (std::size_t at = idx1->Offset; at <= end && end - at >= riff::IndexEntry::kBytes; at += riff::IndexEntry::kBytes)
        entries.push_back(LoadAt<riff::IndexEntry>(avi, at));
    return entries;
}

std::vector<std::int16_t> WavSamples(const Bytes& wav)
{
    const auto data = FindChunk(wav, riff::ListHead::kBytes, wav.size(), "data");
    if (!data)
        return {};
    // Passes the data chunk's payload bytes, at the size its head states, to Samples.
    return Samples(std::span(wav).subspan(data->Offset, data->Size));
}

} // namespace eatest

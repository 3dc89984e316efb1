// Builds RIFF files in memory for test fixtures.
#include "support/RiffBuilder.h"

#include "riff/Chunk.h"

namespace eatest {

// Writes the head with the payload's own size, not the padded one, then zero pad bytes up to
// PaddedSize. A 5-byte payload gives a head saying 5, the 5 bytes and one 0.
void RiffBuilder::Chunk(ea::FourCC id, std::span<const std::uint8_t> payload)
{
    Append(ea::riff::ToBytes(ea::riff::ChunkHead{id, static_cast<std::uint32_t>(payload.size())}));
    Append(payload);
    bytes_.resize(bytes_.size() + (ea::riff::PaddedSize(payload.size()) - payload.size()), 0);
}

void RiffBuilder::BeginList(ea::FourCC id, ea::FourCC type)
{
    // Saves the offset of this head so that EndList can patch its size. Lists close in reverse
    // order of opening, so every EndList must match an earlier BeginList.
    openLists_.push_back(bytes_.size());
    Append(ea::riff::ToBytes(ea::riff::ListHead{id, 0, type}));
}

void RiffBuilder::EndList()
{
    // The size counts everything after the 8-byte head: the 4-byte type and every child with its
    // pads. A list holding one 5-byte chunk gets 4 + 8 + 5 + 1 = 18. The id is read back from the
    // bytes so that it is kept.
    const std::size_t head = openLists_.back();
    openLists_.pop_back();
    const std::size_t payload = head + ea::riff::ChunkHead::kBytes;
    const ea::riff::ChunkHead done{ea::LoadFourCC(bytes_.data() + head), static_cast<std::uint32_t>(bytes_.size() - payload)};
    done.Store(std::span(bytes_).subspan(head).first<ea::riff::ChunkHead::kBytes>());
}

void RiffBuilder::Append(std::span<const std::uint8_t> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void RiffBuilder::AppendLE32(std::uint32_t value)
{
    std::uint8_t b[4];
    ea::StoreLE32(b, value);
    Append(b);
}

} // namespace eatest

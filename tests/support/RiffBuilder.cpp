// Builds RIFF files in memory for test fixtures.
#include "support/RiffBuilder.h"

namespace eatest {

void RiffBuilder::Chunk(ea::FourCC id, std::span<const std::uint8_t> payload)
{
    AppendLE32(id);
    AppendLE32(static_cast<std::uint32_t>(payload.size()));
    Append(payload);
    if (payload.size() % 2 != 0)
        bytes_.push_back(0);
}

void RiffBuilder::BeginList(ea::FourCC id, ea::FourCC type)
{
    AppendLE32(id);
    openLists_.push_back(bytes_.size());
    AppendLE32(0);
    AppendLE32(type);
}

void RiffBuilder::EndList()
{
    const std::size_t sizeAt = openLists_.back();
    openLists_.pop_back();
    ea::StoreLE32(bytes_.data() + sizeAt, static_cast<std::uint32_t>(bytes_.size() - sizeAt - 4));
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

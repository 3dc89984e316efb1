// Builds RIFF files in memory for test fixtures: chunks padded to even lengths, lists whose sizes
// are filled in when they end.
#pragma once

#include "ea/Container.h"

#include <cstdint>
#include <span>
#include <vector>

namespace eatest {

class RiffBuilder {
public:
    // A chunk with its payload and, after an odd payload, one pad byte.
    void Chunk(ea::FourCC id, std::span<const std::uint8_t> payload);

    // "RIFF" or "LIST" with its type; the size is written by the matching EndList.
    void BeginList(ea::FourCC id, ea::FourCC type);
    void EndList();

    void Append(std::span<const std::uint8_t> bytes);
    void AppendLE32(std::uint32_t value);

    std::size_t Position() const noexcept { return bytes_.size(); }
    std::vector<std::uint8_t>& Bytes() noexcept { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> openLists_;
};

} // namespace eatest

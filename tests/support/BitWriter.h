// Test support: writes bits most significant first, for EA frames built in code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eatest {

class BitWriter {
public:
    // The low `bits` bits of value, most significant first; bits above 32 are zeros.
    void Put(std::uint32_t value, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;) {
            if (count_ % 8 == 0)
                bytes_.push_back(0);
            if (i < 32 && ((value >> i) & 1u))
                bytes_.back() |= static_cast<std::uint8_t>(0x80u >> (count_ % 8));
            ++count_;
        }
    }

    // Appends a run of a '0'/'1' string, for Huffman code words as printed.
    void PutCode(const char* code)
    {
        for (; *code; ++code)
            Put(*code == '1' ? 1u : 0u, 1);
    }

    std::size_t BitCount() const { return count_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; } // zero-padded to a byte

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t count_ = 0;
};

} // namespace eatest

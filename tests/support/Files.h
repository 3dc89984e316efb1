// Whole files for the tests: bytes read and written in one go, 16-bit samples from raw bytes, and
// the shared reference data (real movies, conformance streams) when the machine has it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace eatest {

using Bytes = std::vector<std::uint8_t>;

// Both throw when the file cannot be read or written whole.
Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Little-endian 16-bit samples from raw bytes.
std::vector<std::int16_t> Samples(std::span<const std::uint8_t> raw);

// The shared reference data folder (the EAT_SHARED_DIR build setting) and its real movies under
// samples/; each an empty path when it is not there.
std::filesystem::path SharedDir();
std::filesystem::path SharedSamples();

} // namespace eatest

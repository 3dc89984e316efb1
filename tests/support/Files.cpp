// Whole files for the tests.
#include "support/Files.h"

#include "ea/ByteOrder.h"

#include <fstream>
#include <stdexcept>

#ifndef EAT_SHARED_DIR
#error "EAT_SHARED_DIR must name the shared reference data folder"
#endif

namespace eatest {

namespace fs = std::filesystem;

// Opening in binary mode and reading through istreambuf_iterator keeps every byte as stored. A
// file that cannot be opened throws before anything is read.
Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The check comes after the write, so a failed open and a short write both end in this throw.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::int16_t> Samples(std::span<const std::uint8_t> raw)
{
    // Only whole pairs are used, so a trailing odd byte is dropped: 5 raw bytes give 2 samples.
    std::vector<std::int16_t> samples(raw.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(ea::LoadLE16(raw.data() + 2 * i));
    return samples;
}

fs::path SharedDir()
{
    const fs::path dir = EAT_SHARED_DIR;
    // A missing folder gives an empty path rather than an exception, so the caller checks empty().
    return fs::is_directory(dir) ? dir : fs::path();
}

fs::path SharedSamples()
{
    const fs::path samples = fs::path(EAT_SHARED_DIR) / "samples";
    return fs::is_directory(samples) ? samples : fs::path();
}

} // namespace eatest

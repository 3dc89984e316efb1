// Test helpers: a scratch directory that is also the working directory, whole-file reads and
// writes, a RIFF file reader, and running a command with its output captured.
#pragma once

#include "EaStream.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eatest {

// Makes a fresh directory and works in it until destroyed.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

std::uint32_t LE32(const Bytes& b, std::size_t at);
std::uint16_t LE16(const Bytes& b, std::size_t at);
std::string FourCCAt(const Bytes& b, std::size_t at);

// A chunk found in a RIFF file: id, payload offset and size.
struct RiffEntry {
    std::string Id;
    std::size_t Offset;
    std::uint32_t Size;
};
// The chunks directly inside the list whose payload (after its type) runs from begin to end.
std::vector<RiffEntry> RiffChildren(const Bytes& file, std::size_t begin, std::size_t end);
// The first child with that id (and, for a list, that type).
std::optional<RiffEntry> FindChunk(const Bytes& file, std::size_t begin, std::size_t end, const std::string& id,
                                   const std::string& listType = "");

// The EA chunks of a file in order (walking with pad bytes after odd payloads).
struct EaChunk {
    std::string Id;
    Bytes Payload;
};
std::vector<EaChunk> EaChunks(const Bytes& file);

struct CommandResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};
// Runs a shell command line; standard output and error are captured separately.
CommandResult Run(const std::string& commandLine);
std::string Quote(const std::string& text);
bool HaveProgram(const std::string& name);

// Little-endian 16-bit samples from raw bytes.
std::vector<std::int16_t> Samples(const Bytes& raw);

} // namespace eatest

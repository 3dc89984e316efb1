// Test helpers shared by the spoolcat unit and end-to-end tests.
#include "TestFiles.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace eatest {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() : previous_(fs::current_path())
{
    std::random_device random;
    path_ = fs::temp_directory_path() /
            ("spoolcat-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    fs::create_directories(path_);
    fs::current_path(path_);
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::uint32_t LE32(const Bytes& b, std::size_t at) { return ea::LoadLE32(b.data() + at); }
std::uint16_t LE16(const Bytes& b, std::size_t at) { return ea::LoadLE16(b.data() + at); }
std::string FourCCAt(const Bytes& b, std::size_t at) { return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4)); }

std::vector<RiffEntry> RiffChildren(const Bytes& file, std::size_t begin, std::size_t end)
{
    std::vector<RiffEntry> children;
    std::size_t at = begin;
    while (at + 8 <= end && at + 8 <= file.size()) {
        const std::uint32_t size = LE32(file, at + 4);
        children.push_back({FourCCAt(file, at), at + 8, size});
        at += 8 + size + (size & 1);
    }
    return children;
}

std::optional<RiffEntry> FindChunk(const Bytes& file, std::size_t begin, std::size_t end, const std::string& id,
                                   const std::string& listType)
{
    for (const RiffEntry& e : RiffChildren(file, begin, end))
        if (e.Id == id && (listType.empty() || FourCCAt(file, e.Offset) == listType))
            return e;
    return std::nullopt;
}

std::vector<EaChunk> EaChunks(const Bytes& file)
{
    std::vector<EaChunk> chunks;
    std::size_t at = 0;
    while (at + 8 <= file.size()) {
        const std::uint32_t size = LE32(file, at + 4);
        if (size < 8 || at + size > file.size())
            break;
        chunks.push_back({FourCCAt(file, at), Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                                    file.begin() + static_cast<std::ptrdiff_t>(at + size))});
        at += size + (size & 1);
    }
    return chunks;
}

namespace {

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

CommandResult Run(const std::string& commandLine)
{
    static std::atomic<int> counter{0};
    const fs::path errFile = fs::temp_directory_path() /
                             ("spoolcat-stderr-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    CommandResult result;
    std::FILE* pipe = ::popen((commandLine + " 2>" + Quote(errFile.string())).c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + commandLine);
    std::array<char, 65536> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.Out.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Err = Slurp(errFile);
    std::error_code ignored;
    fs::remove(errFile, ignored);
    return result;
}

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool HaveProgram(const std::string& name)
{
    return Run("command -v " + name + " >/dev/null").ExitCode == 0;
}

std::vector<std::int16_t> Samples(const Bytes& raw)
{
    std::vector<std::int16_t> samples(raw.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(LE16(raw, 2 * i));
    return samples;
}

} // namespace eatest

// Files for the tests: a fresh folder per test, whole-file reads and writes, outside programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace fixture {

// A new empty folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // The names of the files in the folder.
    std::set<std::string> Names() const;

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& name);
void WriteFile(const std::filesystem::path& name, std::span<const std::uint8_t> bytes);

// The shared reference data (real movies), or an empty path when it is not there.
std::filesystem::path SharedSamples();

// Runs a shell command; its exit status.
int RunCommand(const std::string& command);
bool HaveFfmpeg();

// A file name quoted for the shell.
std::string ShellQuoted(const std::filesystem::path& name);

} // namespace fixture

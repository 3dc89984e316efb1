// Test support: the outside references (sox, lame, mpg123) run as programs, and the comparison
// of our 16-bit output with mpg123's float decode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace l3test {

// True when every named program can be started from the shell.
bool ProgramsAvailable(std::initializer_list<const char*> programs);

// Runs a shell command; throws with the command's text when it fails.
void Run(const std::string& command);

// A fresh, empty directory for one test's files, removed when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& file) const { return path_ / file; }

private:
    std::filesystem::path path_;
};

// mpg123's float decode of an MP3 (all frames, no gapless trimming), interleaved.
std::vector<float> Mpg123Decode(const std::filesystem::path& mp3);

struct Deviation {
    int largest = 0;
    std::size_t at = 0;       // sample index (interleaved) of the largest deviation
    std::size_t compared = 0;
};

// Compares our interleaved 16-bit output with the reference from its sample frame `skipFrames`
// on, the reference truncated toward zero to 16 bits. Lengths must agree.
Deviation CompareWithReference(const std::vector<std::int16_t>& ours, const std::vector<float>& reference,
                               int channels, std::size_t skipFrames);

} // namespace l3test

// The movie being written: a temporary file beside the target that replaces the target only when
// it is complete. A conversion that fails leaves no new file and an existing target untouched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

namespace moviemux {

class InputFile;

class TempOutputFile {
public:
    // Creates the temporary file in the target's folder; throws MuxError when it cannot.
    explicit TempOutputFile(std::filesystem::path target);
    // Removes the temporary file unless Commit succeeded. Never throws.
    ~TempOutputFile();

    TempOutputFile(const TempOutputFile&) = delete;
    TempOutputFile& operator=(const TempOutputFile&) = delete;

    std::uint64_t Position() const noexcept { return position_; }

    void Write(std::span<const std::uint8_t> bytes);

    // Copies count bytes from the input's position.
    void CopyFrom(InputFile& input, std::uint64_t count);

    // Closes the file and renames it over the target.
    void Commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::vector<char> buffer_;
    std::vector<std::uint8_t> copyBuffer_;
    std::ofstream out_;
    std::uint64_t position_ = 0;
    bool committed_ = false;
};

} // namespace moviemux

// Buffered, bounds-checked reading of one input file. The movie builder reads its inputs through
// this class as streams, so memory stays the same whatever the size of the files. The class keeps
// its own window of the file, so that stepping over a short chunk costs no system call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace moviemux {

// A file name in double quotes, for error texts; UTF-8 on every system.
inline std::string QuotedName(const std::filesystem::path& name)
{
    const std::u8string utf8 = name.u8string();
    std::string text(1, '"');
    text.append(utf8.begin(), utf8.end());
    text += '"';
    return text;
}

class InputFile {
public:
    // Opens the file for reading; throws MuxError when it cannot be opened.
    explicit InputFile(const std::filesystem::path& name);

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::filesystem::path& Name() const noexcept { return name_; }
    std::uint64_t Size() const noexcept { return size_; }
    std::uint64_t Position() const noexcept { return position_; }

    // Moves to a position within the file (the end included).
    void Seek(std::uint64_t position);

    // Fills the span from the current position; throws MuxError when the file ends first.
    void Read(std::span<std::uint8_t> bytes);

    // Reads bytes.size() bytes at a position.
    void ReadAt(std::uint64_t position, std::span<std::uint8_t> bytes);

private:
    // Reads bytes at a file position straight from the file.
    void ReadFromFile(std::uint64_t at, std::span<std::uint8_t> bytes);
    [[noreturn]] void ThrowReadError() const;

    std::filesystem::path name_;
    std::ifstream in_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;     // where the next Read starts
    std::uint64_t filePosition_ = 0; // where the file stream stands
    std::vector<std::uint8_t> window_;
    std::uint64_t windowStart_ = 0; // file position of window_[0]
    std::size_t windowFill_ = 0;    // bytes of window_ that hold file data
};

} // namespace moviemux

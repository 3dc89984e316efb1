// The movie being written: a temporary file beside the target that replaces the target only when
// it is complete. A conversion that fails leaves no new file and an existing target untouched.
// The file is written front to back through a buffer of its own that goes out in whole blocks
// on block boundaries of the file: few system calls, and no page the system has to fill in.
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

    // Copies count bytes from the input's position, read straight into the buffer.
    void CopyFrom(InputFile& input, std::uint64_t count);

    // Writes out the buffer, closes the file and renames it over the target.
    void Commit();

private:
    // The free part of the buffer up to the next block boundary, at most count bytes.
    std::span<std::uint8_t> Room(std::uint64_t count);
    // Counts n bytes of Room as written; a full block goes out.
    void Advance(std::size_t n);
    void Flush();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::vector<std::uint8_t> buffer_;
    std::size_t fill_ = 0; // bytes of buffer_ not yet written, the file's bytes from position_ - fill_
    std::ofstream out_;
    std::uint64_t position_ = 0;
    bool committed_ = false;
};

} // namespace moviemux

// A byte file that owns its handle: opened for reading or created for writing, every operation
// checked. Failures throw RunError naming the file; the destructor closes without throwing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>

namespace spoolcat {

class File {
public:
    File() = default;
    static File OpenRead(const std::string& path);
    static File Create(const std::string& path);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool IsOpen() const noexcept { return handle_ != nullptr; }
    const std::string& Name() const noexcept { return name_; }

    // Reads up to into.size() bytes; fewer only at the end of the file.
    std::size_t Read(std::span<std::uint8_t> into);
    void Write(std::span<const std::uint8_t> bytes);
    void Seek(std::int64_t position);
    std::int64_t Position() const noexcept { return position_; }
    std::int64_t Size();
    void Close();

    // A write that would take the file past this many bytes fails before anything is written.
    void SetWriteLimit(std::int64_t limit) noexcept { writeLimit_ = limit; }

private:
    File(std::FILE* handle, std::string name) noexcept;
    [[noreturn]] void Fail(const char* what) const;

    std::FILE* handle_ = nullptr;
    std::string name_;
    std::int64_t position_ = 0;
    std::int64_t writeLimit_ = std::numeric_limits<std::int64_t>::max();
};

} // namespace spoolcat

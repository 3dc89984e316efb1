// A byte file that owns its handle: opened for reading or created for writing, every operation
// checked. Failures throw RunError naming the file; the destructor closes without throwing.
// The file keeps its own buffer: reads are served from large block reads, and writes go out in
// whole blocks that start and end on block boundaries of the file, so that the system never has
// to fill in half-written pages and a run costs a few hundred system calls instead of many
// thousand. A seek back into the bytes still buffered (a chunk size patched a moment after its
// head was written) costs no system call at all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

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
    // Writes out what is buffered now, so that a failing device shows at once.
    void Flush();
    // Writes out what is buffered and closes the file; a failure to do either throws.
    void Close();

    // A write that would take the file past this many bytes fails before anything is written.
    void SetWriteLimit(std::int64_t limit) noexcept { writeLimit_ = limit; }

private:
    File(std::FILE* handle, std::string name, bool writing);
    [[noreturn]] void Fail(const char* what) const;
    void MoveHandleTo(std::int64_t position);
    std::size_t ReadFromHandle(std::span<std::uint8_t> into);
    void Release() noexcept;

    std::FILE* handle_ = nullptr;
    std::string name_;
    bool writing_ = false;
    std::int64_t position_ = 0;
    std::int64_t writeLimit_ = std::numeric_limits<std::int64_t>::max();

    std::vector<std::uint8_t> buffer_;
    std::int64_t bufferStart_ = 0; // file position of buffer_[0]
    std::size_t bufferFill_ = 0;   // reading: bytes read into the buffer; writing: bytes not yet written
    std::int64_t handlePosition_ = 0; // where the handle stands; -1 when unknown
};

} // namespace spoolcat

// A byte file that owns its handle: opened for reading or created for writing, every operation
// checked. Failures throw RunError naming the file; the destructor closes without throwing.
// The file keeps its own buffer: reads are served from large block reads, and writes go out in
// whole blocks that start and end on block boundaries of the file, so that the system never has
// to fill in half-written pages and a run costs a few hundred system calls instead of many
// thousand. A seek back into the bytes still buffered (a chunk size patched a moment after its
// head was written) costs no system call at all.
//
// Once a file passes its first block, its reads and writes run on one worker thread shared by
// the open files: a full block is handed over to be written while the caller fills the next
// one, and while the caller reads one block the next ones are read ahead. So the kernel's
// copies into and out of the page cache run beside the decoding, on another core. The blocks
// of a file are written in the order they were handed over, so a patch lands on the bytes it
// patches. A block write that fails is kept: the call that learns of it throws, and so does
// every later write, seek, flush and close, so that a lost block is never taken for a finished
// file. Where no thread can be started, the file does its reads and writes itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace spoolcat {

class File {
public:
    File() noexcept;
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
    // Reads n bytes and returns them where they lie in the file's buffer, without a copy; they
    // stay valid until the next call on the file. Empty, with the position unmoved, when they do
    // not lie in one block as read (or past the end): the caller then reads them the usual way.
    std::span<const std::uint8_t> ReadInPlace(std::size_t n);
    void Write(std::span<const std::uint8_t> bytes);
    void Seek(std::int64_t position);
    std::int64_t Position() const noexcept { return position_; }
    std::int64_t Size();
    // Writes out what is buffered now and waits for it, so that a failing device shows at once.
    void Flush();
    // Writes out what is buffered and closes the file; a failure to do either throws.
    void Close();

    // A write that would take the file past this many bytes fails before anything is written.
    void SetWriteLimit(std::int64_t limit) noexcept { writeLimit_ = limit; }

private:
    struct Transfer;
    struct Outcome;
    struct Queue;
    class Worker;

    File(std::FILE* handle, std::string name, bool writing);
    static Outcome Perform(const Transfer& transfer, std::int64_t handleAt) noexcept;
    [[noreturn]] void Fail(const char* what, int error) const;
    std::span<std::uint8_t> Block(std::size_t index) noexcept;
    bool StartWorker() noexcept;
    std::size_t Pending() const noexcept;
    void SettleAll();
    void Drain() noexcept;
    void LeaveWorker() noexcept;
    std::size_t ReadFromHandle(std::span<std::uint8_t> into);
    void FillBuffer();
    void StartReadAhead();
    bool TakeReadAhead();
    void HandOver();
    void WriteBuffer();
    void KeepFailure(const Outcome& outcome) noexcept;
    void ThrowIfWriteFailed();
    void Release() noexcept;

    std::FILE* handle_ = nullptr;
    std::string name_;
    bool writing_ = false;
    std::int64_t position_ = 0;
    std::int64_t writeLimit_ = std::numeric_limits<std::int64_t>::max();

    // The blocks: one at first, more once the worker helps. buffer_ is the one the caller reads
    // from or writes into; the others are in the worker's hands, or free.
    std::vector<std::uint8_t> storage_;
    std::size_t block_ = 0;
    std::span<std::uint8_t> buffer_;
    std::int64_t bufferStart_ = 0; // file position of buffer_[0]
    std::size_t bufferFill_ = 0;   // reading: bytes read into the buffer; writing: bytes not yet written
    std::int64_t handlePosition_ = 0; // where the handle stands while the worker has none of its blocks; -1 when unknown

    // The worker thread, shared with the other open files, and this file's transfers in its hands.
    std::shared_ptr<Worker> worker_;
    std::unique_ptr<Queue> queue_;
    bool workerFailedToStart_ = false;
    std::size_t aheadCount_ = 0;  // reading: blocks read ahead, after buffer_ in turn
    std::int64_t aheadStart_ = 0; // reading: the file position of the first of them
    const char* failed_ = nullptr; // writing: what failed in a block write, kept; null while none did
    int failedError_ = 0;
};

} // namespace spoolcat

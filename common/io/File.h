// A byte file that owns its handle: opened for reading or created for writing, every operation
// checked, every failure an io::FileError naming the file; the destructor closes without
// throwing. Names are UTF-8 (on Windows they open through the wide calls); positions and sizes
// are 64-bit.
//
// The file keeps one buffer of 1 MiB. Reads are served from large reads into it; a frame or
// other piece can be taken where it lies in the buffer, without a copy. Writes go out in whole
// blocks that start and end on 1 MiB boundaries of the file, so the system never has to fill in
// half-written pages and a run costs a few hundred system calls instead of many thousands; a
// seek back into the bytes still buffered (a chunk size patched a moment after its head was
// written) costs no system call at all. A write that fails is kept: every later write, seek,
// flush and close reports it again, so a lost block is never taken for a finished file.
#pragma once

#include "io/FileError.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace ea::io {

class File {
public:
    File() noexcept;
    // Throws FileError (Open) when the file cannot be opened.
    static File OpenRead(const std::string& name);
    // Creates the file or empties an existing one; throws FileError (Create) when it cannot.
    static File Create(const std::string& name);
    // Takes over a stream opened for writing elsewhere (the atomic output's exclusive temporary
    // file, a device): its failures name shownName, the file the user will see, and so does Name().
    // The stream is closed whatever happens, also when this throws.
    static File AdoptForWriting(std::FILE* handle, std::string shownName);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool IsOpen() const noexcept;
    // The name that failures give: the file's own, or the one it was created to stand in for.
    const std::string& Name() const noexcept;

    // Reads up to into.size() bytes; fewer only at the end of the file.
    std::size_t Read(std::span<std::uint8_t> into);
    // Reads exactly into.size() bytes; throws FileError (Read) when the file ends first.
    void ReadExact(std::span<std::uint8_t> into);
    // Seek, then ReadExact.
    void ReadAt(std::int64_t position, std::span<std::uint8_t> into);
    // Reads n bytes (at most 1 MiB) and returns them where they lie in the file's buffer, without
    // a copy; they stay valid until the next call on the file. Empty, with the position unmoved,
    // when the file ends before n bytes or n is larger: the caller then reads them the usual way.
    std::span<const std::uint8_t> ReadInPlace(std::size_t n);

    void Write(std::span<const std::uint8_t> bytes);
    // Writes count bytes read from the input's position, read straight into this file's buffer.
    // Throws FileError (Read) when the input ends first.
    void CopyFrom(File& input, std::int64_t count);

    // Any position from 0 on; reads there find nothing when it is past the end.
    void Seek(std::int64_t position);
    std::int64_t Position() const noexcept;
    // A file read is asked for its size once; a file written writes out its buffer first.
    std::int64_t Size();
    // Writes out what is buffered now, so that a failing device shows at once.
    void Flush();
    // Writes out what is buffered and has the system write the file's data to the disk (fsync), so
    // that a file renamed into place afterwards holds its data after a crash.
    void Sync();
    // Writes out what is buffered and closes the file; a failure to do either throws.
    void Close();

    // A write that would take the file past this many bytes fails before anything is written.
    void SetWriteLimit(std::int64_t limit) noexcept;

private:
    struct Impl;
    explicit File(std::unique_ptr<Impl> impl) noexcept;
    // The open file's state; throws FileError for the operation on a file that is not open.
    Impl& Use(FileOperation operation) const;

    std::unique_ptr<Impl> impl_;
};

// A seam for tests of a full disk: from the n-th write of buffered bytes to the system on, counted
// over every file from this call, writes fail as the system fails them on a full disk (ENOSPC).
// 0 turns it off.
void FailWritesFrom(int n) noexcept;

} // namespace ea::io

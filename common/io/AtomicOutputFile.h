// An output that appears at its name only complete: it is written to a temporary file beside the
// target and renamed over the target by Commit. An output that is never committed (a failure on
// the way, or an interruption: the temporary file is registered for removal by the signal handler)
// is removed again, so an existing target stays untouched and no half-written file is left behind.
// Every failure names the target, the file the user asked for, with the system's reason; the
// temporary name never shows.
//
// The careful parts: a symbolic link at the target's name is followed and the file it points to is
// replaced (the link stays); a target that is a device or a FIFO is written into as it is, never
// replaced by a plain file; the temporary file ("<name, at most 64 bytes>.<8 hex digits>.tmp",
// short enough for any legal name) is created exclusively, so nothing planted under its name is
// followed, and takes the replaced file's permission bits and, where allowed, its owner; its data
// is synced to the disk before the rename, and the folder after it.
#pragma once

#include "io/File.h"
#include "platform/OutputFolder.h"

#include <cstdint>
#include <span>
#include <string>

namespace ea::io {

class AtomicOutputFile {
public:
    // Creates the temporary file beside the target (a UTF-8 name), or opens a device or FIFO target.
    // Throws FileError: NameTemporary when no free name is found, Create when the file cannot be
    // made (a folder at the target's name among the reasons).
    explicit AtomicOutputFile(std::string target);
    // Removes the temporary file unless Commit succeeded. Never throws.
    ~AtomicOutputFile();

    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    const std::string& Target() const noexcept { return target_; }
    std::int64_t Position() const noexcept { return file_.Position(); }
    // True when the target is a device or FIFO that is written into, not replaced.
    bool WritesInPlace() const noexcept { return temporary_.empty(); }

    void Write(std::span<const std::uint8_t> bytes) { file_.Write(bytes); }
    // Copies count bytes from the input's position (File::CopyFrom).
    void CopyFrom(File& input, std::int64_t count) { file_.CopyFrom(input, count); }
    // A write that would take the file past this many bytes fails (File::SetWriteLimit).
    void SetWriteLimit(std::int64_t limit) noexcept { file_.SetWriteLimit(limit); }

    // The temporary file itself, for a writer that goes back to fill in sizes; its failures name
    // the target too. It must not be closed or replaced: Commit does that.
    File& Stream() noexcept { return file_; }

    // Writes out the buffer, syncs and closes the file and renames it over the target. Throws
    // FileError: Write (the last bytes, or the sync) or Replace.
    void Commit();

private:
    void CreateTemporary(bool replacing);

    std::string target_;            // as the user named it
    platform::OutputFolder folder_; // the folder of the file that is replaced
    std::string replaced_;          // that file's name in it: the target's, links followed
    std::string temporary_;         // the temporary file's name in it; empty when written in place
    int registration_ = -1;         // the temporary file's entry in the interruption registry
    File file_;
    bool committed_ = false;
};

// A seam for the fuzz targets, whose outputs nobody keeps: false leaves out the sync of each
// finished output and its folder to the disk (a few milliseconds each); the rename stays. On from the
// start.
void SyncOutputsToDisk(bool on) noexcept;

// Removes the temporary files of every output still being written, in this process. Safe from any
// thread and from a signal handler: for a program that must end without waiting for its worker.
void RemoveUnfinishedOutputs() noexcept;

} // namespace ea::io

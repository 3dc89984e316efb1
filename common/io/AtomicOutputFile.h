// An output that appears at its name only complete: it is written to a temporary file beside the
// target ("<target>.<8 hex digits>.tmp") and renamed over the target by Commit. An output that is
// never committed (a failure on the way) is removed again, so an existing target stays untouched
// and no half-written file is left behind. Every failure names the target, the file the user
// asked for, with the system's reason; the temporary name never shows.
#pragma once

#include "io/File.h"

#include <cstdint>
#include <span>
#include <string>

namespace ea::io {

class AtomicOutputFile {
public:
    // Creates the temporary file beside the target (a UTF-8 name). Throws FileError:
    // NameTemporary when no free name is found, Create when the file cannot be made.
    explicit AtomicOutputFile(std::string target);
    // Removes the temporary file unless Commit succeeded. Never throws.
    ~AtomicOutputFile();

    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    const std::string& Target() const noexcept { return target_; }
    std::int64_t Position() const noexcept { return file_.Position(); }

    void Write(std::span<const std::uint8_t> bytes) { file_.Write(bytes); }
    // Copies count bytes from the input's position (File::CopyFrom).
    void CopyFrom(File& input, std::int64_t count) { file_.CopyFrom(input, count); }
    // A write that would take the file past this many bytes fails (File::SetWriteLimit).
    void SetWriteLimit(std::int64_t limit) noexcept { file_.SetWriteLimit(limit); }

    // The temporary file itself, for a writer that goes back to fill in sizes; its failures name
    // the target too. It must not be closed or replaced: Commit does that.
    File& Stream() noexcept { return file_; }

    // Writes out the buffer, closes the file and renames it over the target. Throws FileError:
    // Write (the last bytes of the temporary file) or Replace.
    void Commit();

private:
    std::string target_;
    std::string temporary_;
    File file_;
    bool committed_ = false;
};

} // namespace ea::io

// The system calls behind an output that replaces its target only when complete: the folder it is
// made in, held open while it is written (a folder descriptor on POSIX, the folder's wide name on
// Windows), the temporary file created there exclusively, synced, renamed over the target and
// removed by its plain name; and the special files (devices, FIFOs) that are written into as they are.
#pragma once

#include <cstdio>
#include <string>
#include <system_error>

namespace ea::platform {

class OutputFolder {
public:
    OutputFolder() noexcept = default;
    // Opens the folder by its UTF-8 name; an empty name is the current folder.
    static OutputFolder Open(const std::string& name, std::error_code& ec);

    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&& other) noexcept;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    // Creates the file `name` in the folder for writing. It must be new: nothing, not even a link,
    // may stand at its name (EEXIST then). When `like` names a file of the folder, the new one takes
    // its permission bits and, where the process may set them, its owner and group.
    std::FILE* CreateNew(const std::string& name, const std::string* like, std::error_code& ec) const;
    // Renames `from` over `to` (both in the folder) and, when durable, syncs the folder so that the
    // rename outlives a crash. False with ec set when the rename fails.
    bool Replace(const std::string& from, const std::string& to, bool durable, std::error_code& ec) const;
    // Removes the file `name` from the folder, quietly.
    void Remove(const std::string& name) const noexcept;

#ifdef _WIN32
    const std::wstring& WidePath() const noexcept { return path_; }
#else
    int Descriptor() const noexcept { return descriptor_; }
#endif

private:
#ifdef _WIN32
    std::wstring path_; // ends in a separator, or is empty for the current folder
#else
    int descriptor_ = -1;
#endif
};

// Writes an open file's data through to the disk (fsync, FlushFileBuffers). False with ec set.
bool SyncFile(std::FILE* file, std::error_code& ec);

// True when the name opens a device rather than a file on a disk where the file system's own view
// does not show it: Windows' NUL, CON, COM1 and pipes. Elsewhere always false (a device node is a file
// of its own kind there).
bool IsDeviceName(const std::string& name);

// Opens a file that is no regular file or folder (a device, a FIFO) for writing, as it is: never
// created, never emptied. Null with ec set when it cannot be opened or has become a regular file.
std::FILE* OpenSpecialForWriting(const std::string& name, std::error_code& ec);

} // namespace ea::platform

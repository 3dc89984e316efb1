// The output folder's calls: openat/renameat/unlinkat on a folder descriptor on POSIX, the wide
// file calls on Windows (where a temporary file is opened so that it can be deleted while open).
#include "platform/OutputFolder.h"

#include "platform/WindowsApi.h"

#include <cerrno>
#include <utility>

#ifdef _WIN32
#include "platform/Utf8.h"

#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace ea::platform {

namespace {

std::error_code FromErrno(int error)
{
    return std::error_code(error != 0 ? error : EIO, std::generic_category());
}

#ifdef _WIN32
// The C runtime's own mapping of the usual system errors, so that a failure reads as it does
// where the runtime's calls report it ("No such file or directory").
std::error_code FromLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_FILENAME_EXCED_RANGE:
        return FromErrno(ENOENT);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return FromErrno(EEXIST);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
        return FromErrno(EACCES);
    case ERROR_TOO_MANY_OPEN_FILES:
        return FromErrno(EMFILE);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FromErrno(ENOSPC);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return FromErrno(ENOMEM);
    default:
        return FromErrno(EINVAL);
    }
}
#endif

} // namespace

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
#ifdef _WIN32
    : path_(std::move(other.path_))
#else
    : descriptor_(std::exchange(other.descriptor_, -1))
#endif
{
}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept
{
    if (this != &other) {
#ifdef _WIN32
        path_ = std::move(other.path_);
#else
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
#endif
    }
    return *this;
}

#ifdef _WIN32

OutputFolder::~OutputFolder() = default;

OutputFolder OutputFolder::Open(const std::string& name, std::error_code& ec)
{
    OutputFolder folder;
    folder.path_ = utf8::Widen(name);
    const DWORD attributes = GetFileAttributesW(name.empty() ? L"." : folder.path_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        ec = FromLastError();
    else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        ec = FromErrno(ENOTDIR);
    if (!folder.path_.empty() && folder.path_.back() != L'\\' && folder.path_.back() != L'/')
        folder.path_ += L'\\';
    return folder;
}

std::FILE* OutputFolder::CreateNew(const std::string& name, const std::string*, std::error_code& ec) const
{
    // Shared for deletion, so that an interruption can remove it while it is still open.
    const HANDLE handle = CreateFileW((path_ + utf8::Widen(name)).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ec = FromLastError();
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    if (descriptor < 0) {
        CloseHandle(handle);
        Remove(name);
        ec = FromErrno(EMFILE);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        ec = FromErrno(errno);
        _close(descriptor);
        Remove(name);
    }
    return file;
}

bool OutputFolder::Replace(const std::string& from, const std::string& to, bool durable, std::error_code& ec) const
{
    if (MoveFileExW((path_ + utf8::Widen(from)).c_str(), (path_ + utf8::Widen(to)).c_str(),
                    MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0)))
        return true;
    ec = FromLastError();
    return false;
}

void OutputFolder::Remove(const std::string& name) const noexcept
{
    try {
        DeleteFileW((path_ + utf8::Widen(name)).c_str());
    } catch (...) {
    }
}

bool SyncFile(std::FILE* file, std::error_code& ec)
{
    if (std::fflush(file) != 0) {
        ec = FromErrno(errno);
        return false;
    }
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))))
        return true;
    ec = FromLastError();
    return false;
}

bool IsDeviceName(const std::string& name)
{
    const HANDLE handle = CreateFileW(utf8::Widen(name).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool device = GetFileType(handle) != FILE_TYPE_DISK;
    CloseHandle(handle);
    return device;
}

std::FILE* OpenSpecialForWriting(const std::string& name, std::error_code& ec)
{
    errno = 0;
    std::FILE* file = _wfopen(utf8::Widen(name).c_str(), L"wb");
    if (file == nullptr)
        ec = FromErrno(errno);
    return file;
}

#else

OutputFolder::~OutputFolder()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

OutputFolder OutputFolder::Open(const std::string& name, std::error_code& ec)
{
    OutputFolder folder;
    const char* path = name.empty() ? "." : name.c_str();
    folder.descriptor_ = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    // A folder that may be written and searched but not listed is still a place for outputs.
    if (folder.descriptor_ < 0 && errno == EACCES)
        folder.descriptor_ = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    if (folder.descriptor_ < 0)
        ec = FromErrno(errno);
    return folder;
}

std::FILE* OutputFolder::CreateNew(const std::string& name, const std::string* like, std::error_code& ec) const
{
    const int descriptor =
        ::openat(descriptor_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        ec = FromErrno(errno);
        return nullptr;
    }
    struct stat old {};
    if (like != nullptr && ::fstatat(descriptor_, like->c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode)) {
        // The owner first: a change of owner clears the set-id bits that the mode then restores,
        // and those are kept only for the file's own owner.
        const bool ownerKept = ::fchown(descriptor, old.st_uid, old.st_gid) == 0;
        if (!ownerKept && ::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither may be set by this process: the file is the process's own.
        }
        const mode_t bits = old.st_mode & (ownerKept ? 07777 : 01777);
        if (::fchmod(descriptor, bits) != 0) {
            // The folder's file system keeps no permission bits.
        }
    }
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        ec = FromErrno(errno);
        ::close(descriptor);
        Remove(name);
    }
    return file;
}

bool OutputFolder::Replace(const std::string& from, const std::string& to, bool durable, std::error_code& ec) const
{
    if (::renameat(descriptor_, from.c_str(), descriptor_, to.c_str()) != 0) {
        ec = FromErrno(errno);
        return false;
    }
    // Not every file system syncs a folder (nor a folder opened only as a path): then it is left.
    if (durable && ::fsync(descriptor_) != 0) {
    }
    return true;
}

void OutputFolder::Remove(const std::string& name) const noexcept
{
    ::unlinkat(descriptor_, name.c_str(), 0);
}

bool SyncFile(std::FILE* file, std::error_code& ec)
{
    if (std::fflush(file) != 0) {
        ec = FromErrno(errno);
        return false;
    }
    // EINVAL: a file that takes no syncing; anything else means the data did not reach the disk.
    if (::fsync(::fileno(file)) == 0 || errno == EINVAL)
        return true;
    ec = FromErrno(errno);
    return false;
}

bool IsDeviceName(const std::string&)
{
    return false;
}

std::FILE* OpenSpecialForWriting(const std::string& name, std::error_code& ec)
{
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        ec = FromErrno(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
        // Replaced by a plain file since it was looked at: that one is not written into in place.
        ec = FromErrno(S_ISDIR(status.st_mode) ? EISDIR : EAGAIN);
        ::close(descriptor);
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        ec = FromErrno(errno);
        ::close(descriptor);
    }
    return file;
}

#endif

} // namespace ea::platform

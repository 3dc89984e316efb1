// The checked byte file of the run: reads the input front to back, writes the outputs.
#include "driver/File.h"

#include "RunError.h"
#include "driver/Platform.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace spoolcat {

namespace {

constexpr std::size_t kStdioBuffer = 1 << 16;

std::string Reason(int error)
{
    return error != 0 ? std::strerror(error) : "unknown error";
}

} // namespace

File::File(std::FILE* handle, std::string name) noexcept : handle_(handle), name_(std::move(name)) {}

File File::OpenRead(const std::string& path)
{
    errno = 0;
    std::FILE* f = platform::OpenFile(path, "rb");
    if (f == nullptr)
        throw RunError("cannot open '" + path + "': " + Reason(errno));
    std::setvbuf(f, nullptr, _IOFBF, kStdioBuffer);
    return File(f, path);
}

File File::Create(const std::string& path)
{
    errno = 0;
    std::FILE* f = platform::OpenFile(path, "wb");
    if (f == nullptr)
        throw RunError("cannot create '" + path + "': " + Reason(errno));
    std::setvbuf(f, nullptr, _IOFBF, kStdioBuffer);
    return File(f, path);
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), name_(std::move(other.name_)),
      position_(other.position_), writeLimit_(other.writeLimit_)
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (handle_ != nullptr)
            std::fclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        name_ = std::move(other.name_);
        position_ = other.position_;
        writeLimit_ = other.writeLimit_;
    }
    return *this;
}

File::~File()
{
    if (handle_ != nullptr)
        std::fclose(handle_);
}

void File::Fail(const char* what) const
{
    throw RunError(std::string("cannot ") + what + " '" + name_ + "': " + Reason(errno));
}

std::size_t File::Read(std::span<std::uint8_t> into)
{
    if (into.empty())
        return 0; // an empty span may have no storage at all, which fread must not be given
    errno = 0;
    const std::size_t got = std::fread(into.data(), 1, into.size(), handle_);
    if (got < into.size() && std::ferror(handle_) != 0)
        Fail("read");
    position_ += static_cast<std::int64_t>(got);
    return got;
}

void File::Write(std::span<const std::uint8_t> bytes)
{
    if (static_cast<std::int64_t>(bytes.size()) > writeLimit_ - position_)
        throw RunError("cannot write '" + name_ + "': the file would pass its size limit of " +
                       std::to_string(writeLimit_) + " bytes");
    if (bytes.empty())
        return; // an empty span may have no storage at all, which fwrite must not be given
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), handle_) != bytes.size())
        Fail("write");
    position_ += static_cast<std::int64_t>(bytes.size());
}

void File::Seek(std::int64_t position)
{
    if (position == position_)
        return;
    errno = 0;
    if (position < 0 || !platform::SeekFile(handle_, position))
        Fail("seek in");
    position_ = position;
}

std::int64_t File::Size()
{
    errno = 0;
    const std::int64_t size = platform::FileLength(handle_);
    if (size < 0 || !platform::SeekFile(handle_, position_))
        Fail("find the size of");
    return size;
}

void File::Close()
{
    if (handle_ == nullptr)
        return;
    errno = 0;
    if (std::fclose(std::exchange(handle_, nullptr)) != 0)
        Fail("write");
}

} // namespace spoolcat

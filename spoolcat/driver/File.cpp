// The checked byte file of the run: reads the input front to back, writes the outputs. The
// handle itself is unbuffered; this class buffers in blocks of kBlockBytes.
#include "driver/File.h"

#include "RunError.h"
#include "driver/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace spoolcat {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr auto kBlock = static_cast<std::int64_t>(kBlockBytes);

std::string Reason(int error)
{
    return error != 0 ? std::strerror(error) : "unknown error";
}

} // namespace

File::File(std::FILE* handle, std::string name, bool writing)
    : handle_(handle), name_(std::move(name)), writing_(writing), buffer_(kBlockBytes)
{
}

File File::OpenRead(const std::string& path)
{
    errno = 0;
    std::FILE* f = platform::OpenFile(path, "rb");
    if (f == nullptr)
        throw RunError("cannot open '" + path + "': " + Reason(errno));
    std::setvbuf(f, nullptr, _IONBF, 0);
    return File(f, path, false);
}

File File::Create(const std::string& path)
{
    errno = 0;
    std::FILE* f = platform::OpenFile(path, "wb");
    if (f == nullptr)
        throw RunError("cannot create '" + path + "': " + Reason(errno));
    std::setvbuf(f, nullptr, _IONBF, 0);
    return File(f, path, true);
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), name_(std::move(other.name_)), writing_(other.writing_),
      position_(other.position_), writeLimit_(other.writeLimit_), buffer_(std::move(other.buffer_)),
      bufferStart_(other.bufferStart_), bufferFill_(std::exchange(other.bufferFill_, 0)),
      handlePosition_(other.handlePosition_)
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        Release();
        handle_ = std::exchange(other.handle_, nullptr);
        name_ = std::move(other.name_);
        writing_ = other.writing_;
        position_ = other.position_;
        writeLimit_ = other.writeLimit_;
        buffer_ = std::move(other.buffer_);
        bufferStart_ = other.bufferStart_;
        bufferFill_ = std::exchange(other.bufferFill_, 0);
        handlePosition_ = other.handlePosition_;
    }
    return *this;
}

File::~File()
{
    Release();
}

// Closes without throwing; what is still buffered for writing goes out if it can.
void File::Release() noexcept
{
    if (handle_ == nullptr)
        return;
    if (writing_) {
        try {
            Flush();
        } catch (...) {
        }
    }
    std::fclose(std::exchange(handle_, nullptr));
    bufferFill_ = 0;
}

void File::Fail(const char* what) const
{
    throw RunError(std::string("cannot ") + what + " '" + name_ + "': " + Reason(errno));
}

void File::MoveHandleTo(std::int64_t position)
{
    if (position == handlePosition_)
        return;
    errno = 0;
    if (!platform::SeekFile(handle_, position)) {
        handlePosition_ = -1;
        Fail("seek in");
    }
    handlePosition_ = position;
}

std::size_t File::ReadFromHandle(std::span<std::uint8_t> into)
{
    MoveHandleTo(position_);
    errno = 0;
    const std::size_t got = std::fread(into.data(), 1, into.size(), handle_);
    if (got < into.size() && std::ferror(handle_) != 0) {
        handlePosition_ = -1;
        Fail("read");
    }
    handlePosition_ += static_cast<std::int64_t>(got);
    return got;
}

std::size_t File::Read(std::span<std::uint8_t> into)
{
    std::size_t done = 0;
    while (done < into.size()) {
        if (position_ >= bufferStart_ && position_ < bufferStart_ + static_cast<std::int64_t>(bufferFill_)) {
            const auto from = static_cast<std::size_t>(position_ - bufferStart_);
            const std::size_t n = std::min(into.size() - done, bufferFill_ - from);
            std::memcpy(into.data() + done, buffer_.data() + from, n);
            done += n;
            position_ += static_cast<std::int64_t>(n);
            continue;
        }
        const std::span<std::uint8_t> rest = into.subspan(done);
        if (rest.size() >= buffer_.size()) {
            // A long read goes straight to its destination.
            const std::size_t got = ReadFromHandle(rest);
            position_ += static_cast<std::int64_t>(got);
            return done + got;
        }
        bufferFill_ = 0;
        bufferStart_ = position_;
        bufferFill_ = ReadFromHandle(buffer_);
        if (bufferFill_ == 0)
            break; // the end of the file
    }
    return done;
}

void File::Write(std::span<const std::uint8_t> bytes)
{
    if (static_cast<std::int64_t>(bytes.size()) > writeLimit_ - position_)
        throw RunError("cannot write '" + name_ + "': the file would pass its size limit of " +
                       std::to_string(writeLimit_) + " bytes");
    while (!bytes.empty()) {
        // The buffer holds the bytes from bufferStart_ up to at most the next block boundary;
        // a write that does not continue or overwrite them starts a new buffer.
        if (position_ < bufferStart_ || position_ > bufferStart_ + static_cast<std::int64_t>(bufferFill_)) {
            Flush();
            bufferStart_ = position_;
        }
        const std::int64_t blockEnd = (bufferStart_ / kBlock + 1) * kBlock;
        const auto at = static_cast<std::size_t>(position_ - bufferStart_);
        const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(blockEnd - position_));
        std::memcpy(buffer_.data() + at, bytes.data(), n);
        bufferFill_ = std::max(bufferFill_, at + n);
        position_ += static_cast<std::int64_t>(n);
        bytes = bytes.subspan(n);
        if (bufferStart_ + static_cast<std::int64_t>(bufferFill_) == blockEnd)
            Flush();
    }
}

void File::Flush()
{
    if (bufferFill_ == 0)
        return;
    MoveHandleTo(bufferStart_);
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, bufferFill_, handle_) != bufferFill_) {
        handlePosition_ = -1;
        Fail("write");
    }
    bufferStart_ += static_cast<std::int64_t>(bufferFill_);
    handlePosition_ = bufferStart_;
    bufferFill_ = 0;
}

// The handle moves only when bytes are read or written there.
void File::Seek(std::int64_t position)
{
    if (position < 0) {
        errno = EINVAL;
        Fail("seek in");
    }
    position_ = position;
}

std::int64_t File::Size()
{
    if (writing_)
        Flush();
    errno = 0;
    const std::int64_t size = platform::FileLength(handle_);
    handlePosition_ = size;
    if (size < 0)
        Fail("find the size of");
    return size;
}

void File::Close()
{
    if (handle_ == nullptr)
        return;
    if (writing_) {
        try {
            Flush();
        } catch (...) {
            Release();
            throw;
        }
    }
    errno = 0;
    const bool closed = std::fclose(std::exchange(handle_, nullptr)) == 0;
    buffer_ = {};
    if (!closed)
        Fail("write");
}

} // namespace spoolcat

// The checked byte file: plain buffered reads and writes through one 1 MiB buffer over an
// unbuffered C stream. The stream is moved only when bytes are read or written somewhere else
// than where it stands.
#include "io/File.h"

#include "io/FileError.h"
#include "platform/Files.h"
#include "platform/OutputFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace ea::io {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr auto kBlock = static_cast<std::int64_t>(kBlockBytes);

// FailWritesFrom: the writes still to go before they fail; 0 when no failure is set up.
std::atomic<int> writesBeforeFailure{0};

// True when the seam says that this write fails.
bool WriteFailsHere() noexcept
{
    int left = writesBeforeFailure.load();
    while (left > 0 && !writesBeforeFailure.compare_exchange_weak(left, left == 1 ? -1 : left - 1)) {
    }
    return left == 1 || left < 0;
}

} // namespace

void FailWritesFrom(int n) noexcept
{
    writesBeforeFailure = n > 0 ? n : 0;
}

struct File::Impl {
    Impl(std::FILE* handle, std::string name, bool writing)
        : Handle(handle), Name(std::move(name)), Writing(writing), Buffer(kBlockBytes)
    {
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { Release(); }

    std::FILE* Handle;
    std::string Name;
    bool Writing;
    std::int64_t Position = 0;
    std::int64_t WriteLimit = std::numeric_limits<std::int64_t>::max();

    std::vector<std::uint8_t> Buffer;
    std::int64_t BufferStart = 0;    // file position of Buffer[0]
    std::size_t BufferFill = 0;      // reading: bytes read into the buffer; writing: bytes not yet written
    std::int64_t HandlePosition = 0; // where the stream stands; -1 when unknown
    std::int64_t KnownSize = -1;     // reading: the size, once asked
    std::optional<FileError> WriteFailure;

    std::int64_t BufferEnd() const noexcept { return BufferStart + static_cast<std::int64_t>(BufferFill); }

    [[noreturn]] void Fail(FileOperation operation, int error) const
    {
        throw FileError(operation, Name, ErrnoCode(error));
    }

    // Reading and writing go through different buffers' meanings; a file does only one of them.
    void Require(bool writing, FileOperation operation) const
    {
        if (Writing != writing)
            Fail(operation, EBADF);
    }

    void ThrowIfWriteFailed() const
    {
        if (WriteFailure)
            throw *WriteFailure;
    }

    void MoveHandleTo(std::int64_t position)
    {
        if (position == HandlePosition)
            return;
        errno = 0;
        if (!platform::SeekFile(Handle, position)) {
            HandlePosition = -1;
            Fail(FileOperation::Seek, errno);
        }
        HandlePosition = position;
    }

    std::size_t ReadFromHandle(std::int64_t at, std::span<std::uint8_t> into)
    {
        MoveHandleTo(at);
        errno = 0;
        const std::size_t got = std::fread(into.data(), 1, into.size(), Handle);
        if (got < into.size()) {
            const int error = errno;
            const bool failed = std::ferror(Handle) != 0;
            // The next read starts afresh: neither a failure nor the end stays marked on the stream.
            std::clearerr(Handle);
            if (failed) {
                HandlePosition = -1;
                Fail(FileOperation::Read, error);
            }
        }
        HandlePosition = at + static_cast<std::int64_t>(got);
        return got;
    }

    // Reads the bytes from the position on into the buffer.
    void FillBuffer()
    {
        BufferFill = 0;
        BufferStart = Position;
        BufferFill = ReadFromHandle(Position, Buffer);
    }

    std::size_t Read(std::span<std::uint8_t> into)
    {
        Require(false, FileOperation::Read);
        std::size_t done = 0;
        while (done < into.size()) {
            if (Position >= BufferStart && Position < BufferEnd()) {
                const auto from = static_cast<std::size_t>(Position - BufferStart);
                const std::size_t n = std::min(into.size() - done, BufferFill - from);
                std::memcpy(into.data() + done, Buffer.data() + from, n);
                done += n;
                Position += static_cast<std::int64_t>(n);
                continue;
            }
            const std::span<std::uint8_t> rest = into.subspan(done);
            if (rest.size() >= kBlockBytes) {
                // A long read goes straight to its destination.
                const std::size_t got = ReadFromHandle(Position, rest);
                Position += static_cast<std::int64_t>(got);
                return done + got;
            }
            FillBuffer();
            if (BufferFill == 0)
                break; // the end of the file
        }
        return done;
    }

    void ReadExact(std::span<std::uint8_t> into)
    {
        Require(false, FileOperation::Read);
        const std::int64_t size = Size();
        const auto count = static_cast<std::int64_t>(into.size());
        if (Position > size || count > size - Position)
            throw FileError::PastEnd(Name, Position, count, size);
        const std::int64_t at = Position;
        const std::size_t got = Read(into);
        if (got < into.size()) // the file shrank since its size was taken
            throw FileError::PastEnd(Name, at, count, at + static_cast<std::int64_t>(got));
    }

    std::span<const std::uint8_t> ReadInPlace(std::size_t n)
    {
        if (Writing || n == 0 || n > kBlockBytes)
            return {};
        if (Position < BufferStart || Position > BufferEnd()) {
            FillBuffer();
        } else if (static_cast<std::int64_t>(n) > BufferEnd() - Position) {
            // The piece runs past the bytes read: they move to the front, and the rest is read
            // behind them, so the piece lies in the buffer whole.
            const auto from = static_cast<std::size_t>(Position - BufferStart);
            const std::size_t kept = BufferFill - from;
            std::memmove(Buffer.data(), Buffer.data() + from, kept);
            BufferStart = Position;
            BufferFill = kept;
            BufferFill += ReadFromHandle(BufferEnd(), std::span(Buffer).subspan(kept));
        }
        const auto from = static_cast<std::size_t>(Position - BufferStart);
        if (n > BufferFill - from)
            return {}; // the file ends first
        Position += static_cast<std::int64_t>(n);
        return std::span(Buffer).subspan(from, n);
    }

    // Writes the buffered bytes out. A failure is kept and thrown again by every later call.
    void WriteBuffer()
    {
        ThrowIfWriteFailed();
        if (BufferFill == 0)
            return;
        try {
            MoveHandleTo(BufferStart);
            errno = 0;
            if (WriteFailsHere()) {
                HandlePosition = -1;
                Fail(FileOperation::Write, ENOSPC);
            }
            if (std::fwrite(Buffer.data(), 1, BufferFill, Handle) != BufferFill) {
                HandlePosition = -1;
                Fail(FileOperation::Write, errno);
            }
        } catch (const FileError& failure) {
            WriteFailure = failure;
            throw;
        }
        BufferStart += static_cast<std::int64_t>(BufferFill);
        HandlePosition = BufferStart;
        BufferFill = 0;
    }

    // Where the next bytes at the position go: the buffer holds the bytes from BufferStart up to
    // at most the next block boundary, and a write that does not continue or overwrite them
    // starts a new buffer. At most count bytes, and at least one.
    std::span<std::uint8_t> Room(std::int64_t count)
    {
        if (Position < BufferStart || Position > BufferEnd()) {
            WriteBuffer();
            BufferStart = Position;
        }
        const std::int64_t blockEnd = (BufferStart / kBlock + 1) * kBlock;
        const auto at = static_cast<std::size_t>(Position - BufferStart);
        return std::span(Buffer).subspan(at, static_cast<std::size_t>(std::min(count, blockEnd - Position)));
    }

    // Counts n bytes of Room as written; a full block goes out.
    void Advance(std::size_t n)
    {
        const auto at = static_cast<std::size_t>(Position - BufferStart);
        BufferFill = std::max(BufferFill, at + n);
        Position += static_cast<std::int64_t>(n);
        if (BufferEnd() % kBlock == 0)
            WriteBuffer();
    }

    void CheckWrite(std::int64_t count) const
    {
        Require(true, FileOperation::Write);
        ThrowIfWriteFailed();
        if (count > WriteLimit - Position)
            throw FileError::PastLimit(Name, WriteLimit);
    }

    void Write(std::span<const std::uint8_t> bytes)
    {
        CheckWrite(static_cast<std::int64_t>(bytes.size()));
        while (!bytes.empty()) {
            const std::span<std::uint8_t> room = Room(static_cast<std::int64_t>(bytes.size()));
            std::memcpy(room.data(), bytes.data(), room.size());
            bytes = bytes.subspan(room.size());
            Advance(room.size());
        }
    }

    void CopyFrom(Impl& input, std::int64_t count)
    {
        CheckWrite(count);
        while (count > 0) {
            const std::span<std::uint8_t> room = Room(count);
            input.ReadExact(room);
            count -= static_cast<std::int64_t>(room.size());
            Advance(room.size());
        }
    }

    void Seek(std::int64_t position)
    {
        if (Writing)
            ThrowIfWriteFailed();
        if (position < 0)
            Fail(FileOperation::Seek, EINVAL);
        Position = position;
    }

    std::int64_t Size()
    {
        if (Writing)
            WriteBuffer();
        else if (KnownSize >= 0)
            return KnownSize;
        errno = 0;
        const std::int64_t size = platform::FileLength(Handle);
        HandlePosition = size;
        if (size < 0)
            Fail(FileOperation::Size, errno);
        if (!Writing)
            KnownSize = size;
        return size;
    }

    void Close()
    {
        if (Writing) {
            try {
                WriteBuffer();
            } catch (...) {
                Release();
                throw;
            }
        }
        errno = 0;
        const bool closed = std::fclose(std::exchange(Handle, nullptr)) == 0;
        const int error = errno;
        Buffer = {};
        BufferFill = 0;
        if (!closed)
            Fail(FileOperation::Write, error);
    }

    // Closes without throwing; what is still buffered for writing goes out if it can.
    void Release() noexcept
    {
        if (Handle == nullptr)
            return;
        if (Writing) {
            try {
                WriteBuffer();
            } catch (...) {
            }
        }
        std::fclose(std::exchange(Handle, nullptr));
        BufferFill = 0;
    }
};

File::File() noexcept = default;
File::File(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
File::~File() = default;

File File::OpenRead(const std::string& name)
{
    errno = 0;
    std::FILE* f = platform::OpenFile(name, "rb");
    if (f == nullptr)
        throw FileError(FileOperation::Open, name, ErrnoCode(errno));
    std::setvbuf(f, nullptr, _IONBF, 0);
    return File(std::make_unique<Impl>(f, name, false));
}

File File::Create(const std::string& name)
{
    errno = 0;
    std::FILE* f = platform::OpenFile(name, "wb");
    if (f == nullptr)
        throw FileError(FileOperation::Create, name, ErrnoCode(errno));
    return AdoptForWriting(f, name);
}

File File::AdoptForWriting(std::FILE* handle, std::string shownName)
{
    std::setvbuf(handle, nullptr, _IONBF, 0);
    try {
        return File(std::make_unique<Impl>(handle, std::move(shownName), true));
    } catch (...) {
        std::fclose(handle);
        throw;
    }
}

File::Impl& File::Use(FileOperation operation) const
{
    if (impl_ == nullptr || impl_->Handle == nullptr)
        throw FileError(operation, Name(), ErrnoCode(EBADF));
    return *impl_;
}

bool File::IsOpen() const noexcept
{
    return impl_ != nullptr && impl_->Handle != nullptr;
}

const std::string& File::Name() const noexcept
{
    static const std::string none;
    return impl_ != nullptr ? impl_->Name : none;
}

std::size_t File::Read(std::span<std::uint8_t> into)
{
    return Use(FileOperation::Read).Read(into);
}

void File::ReadExact(std::span<std::uint8_t> into)
{
    Use(FileOperation::Read).ReadExact(into);
}

void File::ReadAt(std::int64_t position, std::span<std::uint8_t> into)
{
    Impl& impl = Use(FileOperation::Read);
    impl.Seek(position);
    impl.ReadExact(into);
}

std::span<const std::uint8_t> File::ReadInPlace(std::size_t n)
{
    return Use(FileOperation::Read).ReadInPlace(n);
}

void File::Write(std::span<const std::uint8_t> bytes)
{
    Use(FileOperation::Write).Write(bytes);
}

void File::CopyFrom(File& input, std::int64_t count)
{
    Use(FileOperation::Write).CopyFrom(input.Use(FileOperation::Read), count);
}

void File::Seek(std::int64_t position)
{
    Use(FileOperation::Seek).Seek(position);
}

std::int64_t File::Position() const noexcept
{
    return impl_ != nullptr ? impl_->Position : 0;
}

std::int64_t File::Size()
{
    return Use(FileOperation::Size).Size();
}

void File::Flush()
{
    if (IsOpen() && impl_->Writing)
        impl_->WriteBuffer();
}

void File::Sync()
{
    Impl& impl = Use(FileOperation::Write);
    impl.Require(true, FileOperation::Write);
    impl.WriteBuffer();
    std::error_code ec;
    if (!platform::SyncFile(impl.Handle, ec))
        impl.Fail(FileOperation::Write, ec.value());
}

void File::Close()
{
    if (IsOpen())
        impl_->Close();
}

void File::SetWriteLimit(std::int64_t limit) noexcept
{
    if (impl_ != nullptr)
        impl_->WriteLimit = limit;
}

} // namespace ea::io

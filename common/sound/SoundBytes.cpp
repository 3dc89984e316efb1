#include "sound/SoundBytes.h"

#include "sound/SoundError.h"

#include "io/File.h"
#include "io/FileError.h"
#include "platform/Files.h"
#include "platform/Utf8.h"

#include <sndfile.h>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <type_traits>
#include <vector>

namespace ea::sound {

static_assert(std::is_same_v<sf_count_t, std::int64_t>, "the callbacks are declared with std::int64_t");

namespace {

// A file that can seek, read where it lies.
class FileBytes final : public SoundBytes {
public:
    FileBytes(std::string name, io::File file, std::int64_t size)
        : SoundBytes(std::move(name), size), file_(std::move(file))
    {
    }

protected:
    std::size_t ReadStored(std::int64_t position, std::span<std::uint8_t> into) override
    {
        file_.Seek(position);
        return file_.Read(into);
    }

private:
    io::File file_;
};

struct CloseFile {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using SpoolFile = std::unique_ptr<std::FILE, CloseFile>;

// A stream copied into an unnamed temporary file, which the system removes when it is closed
// (also when the program is killed).
class SpooledBytes final : public SoundBytes {
public:
    SpooledBytes(std::string name, SpoolFile spool, std::int64_t size)
        : SoundBytes(std::move(name), size), spool_(std::move(spool))
    {
    }

protected:
    std::size_t ReadStored(std::int64_t position, std::span<std::uint8_t> into) override
    {
        errno = 0;
        if (!platform::SeekFile(spool_.get(), position))
            throw SoundFileError(Name(), std::string("its copy cannot be read: ") + std::strerror(errno));
        const std::size_t got = std::fread(into.data(), 1, into.size(), spool_.get());
        if (got < into.size() && std::ferror(spool_.get()) != 0)
            throw SoundFileError(Name(), std::string("its copy cannot be read: ") + std::strerror(errno));
        return got;
    }

private:
    SpoolFile spool_;
};

class MemoryBytes final : public SoundBytes {
public:
    MemoryBytes(std::string name, std::span<const std::uint8_t> bytes)
        : SoundBytes(std::move(name), static_cast<std::int64_t>(bytes.size())), bytes_(bytes)
    {
    }

protected:
    std::size_t ReadStored(std::int64_t position, std::span<std::uint8_t> into) override
    {
        const auto at = static_cast<std::size_t>(position);
        const std::size_t n = std::min(into.size(), bytes_.size() - at);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), n, into.begin());
        return n;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// The most of a stream that is copied: more sound than an EA stream can hold in any usual form (a
// day of stereo 16-bit sound at 48 kHz is about 16 GiB), and an end to an input that never ends.
constexpr std::int64_t kMaxSpooledBytes = std::int64_t{16} << 30;

SoundFileError Unreadable(const std::string& name, const io::FileError& e)
{
    return SoundFileError(name, "cannot be read: " + e.Reason());
}

// A file without a name in the temporary folder (TMPDIR), which the system removes when it is
// closed, also when the program is killed; the C library's own where the system has no such files.
SpoolFile UnnamedTemporaryFile()
{
#ifdef O_TMPFILE
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (!ec) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (std::FILE* f = ::fdopen(fd, "w+b"))
                return SpoolFile(f);
            ::close(fd);
        }
    }
#endif
    return SpoolFile(std::tmpfile());
}

// Copies everything the stream gives into an unnamed temporary file.
std::unique_ptr<SoundBytes> Spool(const std::string& name, io::File stream)
{
    errno = 0;
    SpoolFile spool = UnnamedTemporaryFile();
    if (!spool)
        throw SoundFileError(name, std::string("is a stream, and no temporary file could be made to hold it: ") +
                                       std::strerror(errno));
    std::vector<std::uint8_t> block(1 << 20);
    std::int64_t size = 0;
    try {
        for (std::size_t got = stream.Read(block); got > 0; got = stream.Read(block)) {
            errno = 0;
            if (std::fwrite(block.data(), 1, got, spool.get()) != got)
                throw SoundFileError(name, std::string("is a stream, and its temporary copy cannot be written: ") +
                                               std::strerror(errno));
            size += static_cast<std::int64_t>(got);
            if (size > kMaxSpooledBytes)
                throw SoundFileError(name, "is a stream of more than 16 GiB, more than it is copied for");
        }
    } catch (const io::FileError& e) {
        throw Unreadable(name, e);
    }
    if (std::fflush(spool.get()) != 0)
        throw SoundFileError(name, std::string("is a stream, and its temporary copy cannot be written: ") +
                                       std::strerror(errno));
    return std::make_unique<SpooledBytes>(name, std::move(spool), size);
}

} // namespace

std::unique_ptr<SoundBytes> SoundBytes::Open(const std::string& name)
{
    std::error_code ec;
    const auto status = std::filesystem::status(utf8::ToPath(name), ec);
    if (std::filesystem::is_directory(status))
        throw SoundFileError(name, "is a folder, not a sound file");
    try {
        io::File file = io::File::OpenRead(name);
        // A pipe, a terminal or a device is read once, to its end; only a plain file can seek.
        if (!std::filesystem::is_regular_file(status))
            return Spool(name, std::move(file));
        const std::int64_t size = file.Size();
        return std::make_unique<FileBytes>(name, std::move(file), size);
    } catch (const io::FileError& e) {
        throw Unreadable(name, e);
    }
}

std::unique_ptr<SoundBytes> SoundBytes::InMemory(std::string name, std::span<const std::uint8_t> bytes)
{
    return std::make_unique<MemoryBytes>(std::move(name), bytes);
}

std::size_t SoundBytes::ReadAt(std::int64_t position, std::span<std::uint8_t> into)
{
    if (position < 0 || position >= size_ || into.empty())
        return 0;
    const std::int64_t left = size_ - position;
    if (static_cast<std::uint64_t>(left) < into.size())
        into = into.first(static_cast<std::size_t>(left));
    std::size_t got = 0;
    try {
        // A read may come back short before the end (a file that shrank): what it gives is all.
        got = ReadStored(position, into);
    } catch (const io::FileError& e) {
        throw Unreadable(name_, e);
    }
    if (overlay_) {
        for (std::size_t i = 0; i < overlay_->Bytes.size(); ++i) {
            const std::int64_t at = overlay_->Position + static_cast<std::int64_t>(i) - position;
            if (at >= 0 && at < static_cast<std::int64_t>(got))
                into[static_cast<std::size_t>(at)] = overlay_->Bytes[i];
        }
    }
    return got;
}

void SoundBytes::ThrowIfFailed()
{
    if (failure_) {
        const std::string reason = *failure_;
        failure_.reset();
        throw SoundFileError(name_, reason);
    }
}

std::int64_t SoundBytes::LibraryLength(void* self) { return static_cast<SoundBytes*>(self)->size_; }

std::int64_t SoundBytes::LibrarySeek(std::int64_t offset, int whence, void* self)
{
    auto& bytes = *static_cast<SoundBytes*>(self);
    // A seek from the end is refused. The MP3 decoder behind libsndfile takes one as leave to
    // estimate a file's length from its size, which for an MP3 without a length tag is wrong
    // (far too short for a variable bit rate), and the library then stops reading there; refused,
    // the length is unknown and the sound is read to its real end. The library itself learns the
    // size from LibraryLength.
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = bytes.position_;
    else if (whence != SEEK_SET)
        return -1;
    if (offset < -base || offset > std::numeric_limits<std::int64_t>::max() - base)
        return -1;
    bytes.position_ = base + offset;
    return bytes.position_;
}

std::int64_t SoundBytes::LibraryRead(void* into, std::int64_t count, void* self)
{
    auto& bytes = *static_cast<SoundBytes*>(self);
    if (count <= 0 || bytes.failure_)
        return 0;
    try {
        const std::size_t got =
            bytes.ReadAt(bytes.position_, std::span(static_cast<std::uint8_t*>(into), static_cast<std::size_t>(count)));
        bytes.position_ += static_cast<std::int64_t>(got);
        return static_cast<std::int64_t>(got);
    } catch (const SoundFileError& e) {
        bytes.failure_ = e.Reason();
    } catch (const std::exception& e) {
        bytes.failure_ = e.what();
    }
    return 0;
}

std::int64_t SoundBytes::LibraryWrite(const void*, std::int64_t, void*) { return 0; }

std::int64_t SoundBytes::LibraryTell(void* self) { return static_cast<SoundBytes*>(self)->position_; }

} // namespace ea::sound

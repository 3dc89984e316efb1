// Buffered, bounds-checked reading of one input file.
#include "InputFile.h"

#include "MovieMux.h"

#include <algorithm>
#include <cstring>

namespace moviemux {

namespace {

// 256 KiB of window; a smaller file gets a window only as large as itself.
constexpr std::size_t kWindowBytes = 256 * 1024;

} // namespace

InputFile::InputFile(const std::filesystem::path& name) : name_(name)
{
    std::error_code ec;
    // A folder gets its own message instead of the plain open failure.
    if (std::filesystem::is_directory(name_, ec))
        throw MuxError("Cannot open file " + QuotedName(name_) + ": it is a folder");
    // The stream itself stays unbuffered: the window below does the buffering.
    in_.rdbuf()->pubsetbuf(nullptr, 0);
    in_.open(name_, std::ios::binary);
    if (!in_)
        throw MuxError("Cannot open file " + QuotedName(name_));
    // The size is taken once by seeking to the end; tellg gives -1 when that fails.
    in_.seekg(0, std::ios::end);
    const std::streamoff end = in_.tellg();
    in_.seekg(0, std::ios::beg);
    if (!in_ || end < 0)
        ThrowReadError();
    size_ = static_cast<std::uint64_t>(end);
    window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kWindowBytes)));
}

void InputFile::Seek(std::uint64_t position)
{
    // The end itself is allowed, so a zero-byte read there still succeeds.
    if (position > size_)
        throw MuxError("Cannot read file " + QuotedName(name_) + ": position " + std::to_string(position) +
                       " is past its end");
    position_ = position;
}

void InputFile::Read(std::span<std::uint8_t> bytes)
{
    // size_ - position_ cannot wrap, because Seek and Read keep position_ at or below size_; a
    // read that would pass the end fails before any byte is copied.
    if (bytes.size() > size_ - position_)
        throw MuxError("Cannot read file " + QuotedName(name_) + ": it ends at " + std::to_string(size_) +
                       ", before the " + std::to_string(bytes.size()) + " bytes at " + std::to_string(position_));
    while (!bytes.empty()) {
        // Bytes already in the window are copied first, so a read that starts inside it and runs
        // past its end continues through the branches below.
        if (position_ >= windowStart_ && position_ < windowStart_ + windowFill_) {
            const auto from = static_cast<std::size_t>(position_ - windowStart_);
            const std::size_t n = std::min(bytes.size(), windowFill_ - from);
            std::memcpy(bytes.data(), window_.data() + from, n);
            bytes = bytes.subspan(n);
            position_ += n;
        } else if (bytes.size() >= window_.size()) {
            // A long read goes straight to its destination.
            ReadFromFile(position_, bytes);
            position_ += bytes.size();
            bytes = {};
        } else {
            // The window is refilled from position_, cut at the file's end: at 300000 in a
            // 400000-byte file it holds min(262144, 100000) = 100000 bytes.
            windowStart_ = position_;
            windowFill_ = static_cast<std::size_t>(std::min<std::uint64_t>(window_.size(), size_ - position_));
            ReadFromFile(windowStart_, std::span(window_).first(windowFill_));
        }
    }
}

void InputFile::ReadAt(std::uint64_t position, std::span<std::uint8_t> bytes)
{
    Seek(position);
    Read(bytes);
}

void InputFile::ReadFromFile(std::uint64_t at, std::span<std::uint8_t> bytes)
{
    // Sequential reads find the stream already at the right place and skip the seek.
    if (at != filePosition_) {
        in_.seekg(static_cast<std::streamoff>(at), std::ios::beg);
        if (!in_)
            ThrowReadError();
    }
    in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in_)
        ThrowReadError();
    filePosition_ = at + bytes.size();
}

void InputFile::ThrowReadError() const
{
    throw MuxError("Cannot read file " + QuotedName(name_));
}

} // namespace moviemux

// The bytes of a sound file as libsndfile reads them, through its virtual I/O: a file on disk read
// where it lies, a pipe or other stream first copied whole into an unnamed temporary file (the
// library seeks, and a stream's length must be known before it is coded), or bytes in memory.
// Four bytes of the file can be shown to the library as others (a streamed WAV's data size).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace ea::sound {

class SoundBytes {
public:
    // A file by its UTF-8 name. Throws SoundFileError when it cannot be opened, is a folder, or
    // is a stream that cannot be copied.
    static std::unique_ptr<SoundBytes> Open(const std::string& name);
    // Bytes that stay where they are while the object lives; `name` is for messages.
    static std::unique_ptr<SoundBytes> InMemory(std::string name, std::span<const std::uint8_t> bytes);

    virtual ~SoundBytes() = default;
    SoundBytes(const SoundBytes&) = delete;
    SoundBytes& operator=(const SoundBytes&) = delete;

    const std::string& Name() const noexcept { return name_; }
    std::int64_t Size() const noexcept { return size_; }

    // Reads from `position` on; fewer bytes only at the end. Throws SoundFileError.
    std::size_t ReadAt(std::int64_t position, std::span<std::uint8_t> into);

    // From now on the library reads `bytes` at `position` instead of what the file holds there.
    void Overlay(std::int64_t position, std::array<std::uint8_t, 4> bytes) noexcept { overlay_ = {position, bytes}; }

    // The library's reading position goes back to the start (before it opens the file again).
    void Rewind() noexcept { position_ = 0; }

    // What the library's callbacks need: they are C functions, so a failure of the file is kept
    // here (the library sees a short read) and thrown by this after the library's call returns.
    void ThrowIfFailed();

    // The callbacks of libsndfile's SF_VIRTUAL_IO, user data this object.
    static std::int64_t LibraryLength(void* self);
    static std::int64_t LibrarySeek(std::int64_t offset, int whence, void* self);
    static std::int64_t LibraryRead(void* into, std::int64_t count, void* self);
    static std::int64_t LibraryWrite(const void* from, std::int64_t count, void* self);
    static std::int64_t LibraryTell(void* self);

protected:
    SoundBytes(std::string name, std::int64_t size) : name_(std::move(name)), size_(size) {}

    // Reads up to into.size() bytes at `position`, which lies inside the file.
    virtual std::size_t ReadStored(std::int64_t position, std::span<std::uint8_t> into) = 0;

private:
    struct Patch {
        std::int64_t Position;
        std::array<std::uint8_t, 4> Bytes;
    };

    std::string name_;
    std::int64_t size_;
    std::int64_t position_ = 0;
    std::optional<Patch> overlay_;
    std::optional<std::string> failure_;
};

} // namespace ea::sound

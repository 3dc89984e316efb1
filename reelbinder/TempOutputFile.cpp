// The movie being written: a temporary file beside the target, renamed over it when complete.
#include "TempOutputFile.h"

#include "InputFile.h"
#include "MovieMux.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace moviemux {

namespace {

// One block is 1 MiB, and the buffer holds exactly one, so only the final flush in Commit can
// write a partial block.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr int kNameAttempts = 64;

// "<target name>.<8 hex digits>.tmp" in the target's folder, a name no file has yet.
std::filesystem::path FreeTempName(const std::filesystem::path& target)
{
    std::random_device seed;
    std::mt19937 pick(seed());
    // A candidate whose existence check fails counts as taken; after 64 tries, MuxError is thrown.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string suffix = ".";
        // The low four bits come first, so a draw of 0x12345678 yields ".87654321".
        for (auto bits = static_cast<std::uint32_t>(pick()), i = 0u; i < 8; ++i, bits >>= 4)
            suffix += kHex[bits & 0xF];
        std::filesystem::path candidate = target;
        candidate += suffix + ".tmp";
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec) && !ec)
            return candidate;
    }
    throw MuxError("Cannot create a temporary file beside " + QuotedName(target));
}

} // namespace

// target_ is declared before temp_, so it already holds the moved path when FreeTempName reads it.
TempOutputFile::TempOutputFile(std::filesystem::path target)
    : target_(std::move(target)), temp_(FreeTempName(target_)), buffer_(kBlockBytes)
{
    // The stream itself stays unbuffered: the block buffer above does the buffering.
    out_.rdbuf()->pubsetbuf(nullptr, 0);
    out_.open(temp_, std::ios::binary | std::ios::trunc);
    if (!out_)
        throw MuxError("Cannot create file " + QuotedName(temp_));
}

TempOutputFile::~TempOutputFile()
{
    if (committed_)
        return;
    // The stream is closed before the file is removed, and a failed removal is ignored rather than
    // thrown.
    out_.close();
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
}

std::span<std::uint8_t> TempOutputFile::Room(std::uint64_t count)
{
    // The buffer starts on a block boundary, so its end is the next one.
    const std::size_t free = buffer_.size() - fill_;
    // Taking the minimum with free is what makes the cast lossless. Example: with 1,048,000 bytes
    // filled and a count of 1000, the span is 576 bytes.
    return std::span(buffer_).subspan(fill_, static_cast<std::size_t>(std::min<std::uint64_t>(count, free)));
}

void TempOutputFile::Advance(std::size_t n)
{
    fill_ += n;
    position_ += n;
    // Flushing when full keeps fill_ below the buffer size between calls, so Room never hands
    // Write or CopyFrom an empty span.
    if (fill_ == buffer_.size())
        Flush();
}

void TempOutputFile::Flush()
{
    if (fill_ == 0)
        return;
    out_.write(reinterpret_cast<const char*>(buffer_.data()), static_cast<std::streamsize>(fill_));
    if (!out_)
        throw MuxError("Cannot write file " + QuotedName(temp_));
    fill_ = 0;
}

void TempOutputFile::Write(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const std::span<std::uint8_t> room = Room(bytes.size());
        std::memcpy(room.data(), bytes.data(), room.size());
        bytes = bytes.subspan(room.size());
        Advance(room.size());
    }
}

void TempOutputFile::CopyFrom(InputFile& input, std::uint64_t count)
{
    while (count > 0) {
        const std::span<std::uint8_t> room = Room(count);
        input.Read(room);
        count -= room.size();
        Advance(room.size());
    }
}

void TempOutputFile::Commit()
{
    // The last partial block goes out here, and close reports its own errors through the stream's
    // state.
    Flush();
    out_.close();
    if (!out_)
        throw MuxError("Cannot write file " + QuotedName(temp_));
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec)
        throw MuxError("Cannot write file " + QuotedName(target_) + ": " + ec.message());
    // This is set only after the rename succeeds, so a Commit that throws still lets the
    // destructor remove the temporary file.
    committed_ = true;
}

} // namespace moviemux

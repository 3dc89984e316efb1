// The movie being written: a temporary file beside the target, renamed over it when complete.
#include "TempOutputFile.h"

#include "InputFile.h"
#include "MovieMux.h"

#include <algorithm>
#include <random>
#include <string>

namespace moviemux {

namespace {

constexpr std::size_t kStreamBufferBytes = 64 * 1024;
constexpr std::size_t kCopyBufferBytes = 256 * 1024;
constexpr int kNameAttempts = 64;

// "<target name>.<8 hex digits>.tmp" in the target's folder, a name no file has yet.
std::filesystem::path FreeTempName(const std::filesystem::path& target)
{
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string suffix = ".";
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

TempOutputFile::TempOutputFile(std::filesystem::path target)
    : target_(std::move(target)), temp_(FreeTempName(target_)), buffer_(kStreamBufferBytes),
      copyBuffer_(kCopyBufferBytes)
{
    out_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    out_.open(temp_, std::ios::binary | std::ios::trunc);
    if (!out_)
        throw MuxError("Cannot create file " + QuotedName(temp_));
}

TempOutputFile::~TempOutputFile()
{
    if (committed_)
        return;
    out_.close();
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
}

void TempOutputFile::Write(std::span<const std::uint8_t> bytes)
{
    out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out_)
        throw MuxError("Cannot write file " + QuotedName(temp_));
    position_ += bytes.size();
}

void TempOutputFile::CopyFrom(InputFile& input, std::uint64_t count)
{
    while (count > 0) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(count, copyBuffer_.size()));
        const std::span<std::uint8_t> piece(copyBuffer_.data(), length);
        input.Read(piece);
        Write(piece);
        count -= piece.size();
    }
}

void TempOutputFile::Commit()
{
    out_.close();
    if (!out_)
        throw MuxError("Cannot write file " + QuotedName(temp_));
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec)
        throw MuxError("Cannot write file " + QuotedName(target_) + ": " + ec.message());
    committed_ = true;
}

} // namespace moviemux

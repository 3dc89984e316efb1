// The output written beside its target and renamed over it when complete.
#include "io/AtomicOutputFile.h"

#include "platform/Utf8.h"

#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

namespace ea::io {

namespace {

constexpr int kNameAttempts = 64;

// "<target>.<8 hex digits>.tmp", a name no file has yet.
std::string FreeTemporaryName(const std::string& target)
{
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string candidate = target + ".";
        for (auto bits = static_cast<std::uint32_t>(pick()), i = 0u; i < 8; ++i, bits >>= 4)
            candidate += kHex[bits & 0xF];
        candidate += ".tmp";
        std::error_code ec;
        if (!std::filesystem::exists(utf8::ToPath(candidate), ec) && !ec)
            return candidate;
    }
    throw FileError(FileOperation::NameTemporary, target, "every name tried is taken");
}

// A failure of the temporary file is told with the target's name, the one the user knows; the
// system's reason stays. Failures of other files (the input of CopyFrom) pass unchanged.
[[noreturn]] void RethrowNamingTarget(const FileError& failure, const std::string& temporary, const std::string& target)
{
    if (failure.Name() != temporary)
        throw failure;
    if (failure.FromSystem())
        throw FileError(failure.Operation(), target, failure.Code());
    throw FileError(failure.Operation(), target, failure.Reason());
}

File CreateTemporary(const std::string& target)
{
    const std::string temporary = FreeTemporaryName(target);
    try {
        return File::Create(temporary);
    } catch (const FileError& failure) {
        RethrowNamingTarget(failure, temporary, target);
    }
}

} // namespace

AtomicOutputFile::AtomicOutputFile(std::string target)
    : target_(std::move(target)), file_(CreateTemporary(target_))
{
}

void AtomicOutputFile::Write(std::span<const std::uint8_t> bytes)
try {
    file_.Write(bytes);
} catch (const FileError& failure) {
    RethrowNamingTarget(failure, file_.Name(), target_);
}

void AtomicOutputFile::CopyFrom(File& input, std::int64_t count)
try {
    file_.CopyFrom(input, count);
} catch (const FileError& failure) {
    RethrowNamingTarget(failure, file_.Name(), target_);
}

AtomicOutputFile::~AtomicOutputFile()
{
    if (committed_)
        return;
    const std::string temporary = file_.Name();
    file_ = File();
    std::error_code ec;
    std::filesystem::remove(utf8::ToPath(temporary), ec);
}

void AtomicOutputFile::Commit()
{
    try {
        file_.Close();
    } catch (const FileError& failure) {
        RethrowNamingTarget(failure, file_.Name(), target_);
    }
    std::error_code ec;
    std::filesystem::rename(utf8::ToPath(file_.Name()), utf8::ToPath(target_), ec);
    if (ec)
        throw FileError(FileOperation::Replace, target_, ec);
    committed_ = true;
}

} // namespace ea::io

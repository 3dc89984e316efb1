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

} // namespace

AtomicOutputFile::AtomicOutputFile(std::string target)
    : target_(std::move(target)), temporary_(FreeTemporaryName(target_)), file_(File::Create(temporary_, target_))
{
}

AtomicOutputFile::~AtomicOutputFile()
{
    if (committed_)
        return;
    file_ = File();
    std::error_code ec;
    std::filesystem::remove(utf8::ToPath(temporary_), ec);
}

void AtomicOutputFile::Commit()
{
    file_.Close();
    std::error_code ec;
    std::filesystem::rename(utf8::ToPath(temporary_), utf8::ToPath(target_), ec);
    if (ec)
        throw FileError(FileOperation::Replace, target_, ec);
    committed_ = true;
}

} // namespace ea::io

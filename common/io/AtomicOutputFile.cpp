// The output written beside its target and renamed over it when complete: where the target really
// is (links followed), what stands there, and the temporary file's life from its exclusive
// creation to the rename or its removal.
#include "io/AtomicOutputFile.h"

#include "platform/Interrupts.h"
#include "platform/OutputFolder.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

namespace ea::io {

namespace fs = std::filesystem;

namespace {

constexpr int kNameAttempts = 64;
// The links followed from the target's name before it counts as a loop (the kernel's own limit).
constexpr int kMaxLinks = 40;
// Bytes of the target's name that the temporary name keeps: short enough for any file system.
constexpr std::size_t kStemBytes = 64;

std::atomic<bool> syncToDisk{true};

enum class Standing { Nothing, File, Folder, Special };

// The file an output replaces: its folder, its name in it and what stands there now.
struct Place {
    std::string Folder; // empty for the current folder
    std::string Name;
    Standing What = Standing::Nothing;
};

Standing StandingOf(fs::file_type type)
{
    switch (type) {
    case fs::file_type::not_found: return Standing::Nothing;
    case fs::file_type::regular: return Standing::File;
    case fs::file_type::directory: return Standing::Folder;
    default: return Standing::Special;
    }
}

// Where an output goes. A device or FIFO (also behind links, such as /dev/stdout) is written into
// by the name given; otherwise the links from the target's name are followed to the file they end
// at, which may not exist yet.
Place FindPlace(const std::string& target)
{
    if (platform::IsDeviceName(target))
        return {{}, target, Standing::Special};
    fs::path path = utf8::ToPath(target);
    std::error_code ec;
    const fs::file_status followed = fs::status(path, ec);
    if (ec && followed.type() != fs::file_type::not_found)
        throw FileError(FileOperation::Create, target, ec); // a loop of links among the reasons
    const Standing what = StandingOf(followed.type());
    if (what == Standing::Special || what == Standing::Folder)
        return {{}, target, what};
    for (int hops = 0;; ++hops) {
        const fs::file_status status = fs::symlink_status(path, ec);
        if (ec && status.type() != fs::file_type::not_found)
            throw FileError(FileOperation::Create, target, ec);
        if (status.type() != fs::file_type::symlink)
            return {utf8::FromPath(path.parent_path()), utf8::FromPath(path.filename()), what};
        if (hops == kMaxLinks)
            throw FileError(FileOperation::Create, target, ErrnoCode(ELOOP));
        const fs::path link = fs::read_symlink(path, ec);
        if (ec)
            throw FileError(FileOperation::Create, target, ec);
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
}

// The target's name cut to kStemBytes, never inside a UTF-8 character.
std::string ShortStem(const std::string& name)
{
    std::size_t end = std::min(name.size(), kStemBytes);
    while (end > 0 && end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

} // namespace

AtomicOutputFile::AtomicOutputFile(std::string target) : target_(std::move(target))
{
    const Place place = FindPlace(target_);
    if (place.What == Standing::Folder || place.Name.empty())
        throw FileError(FileOperation::Create, target_, ErrnoCode(EISDIR));
    if (place.What == Standing::Special) {
        // A device or FIFO takes the bytes as they come; a plain file in its place would break it.
        std::error_code ec;
        std::FILE* handle = platform::OpenSpecialForWriting(place.Name, ec);
        if (handle == nullptr)
            throw FileError(FileOperation::Create, target_, ec);
        file_ = File::AdoptForWriting(handle, target_);
        return;
    }
    std::error_code ec;
    folder_ = platform::OutputFolder::Open(place.Folder, ec);
    if (ec)
        throw FileError(FileOperation::Create, target_, ec);
    replaced_ = place.Name;
    CreateTemporary(place.What == Standing::File);
}

void AtomicOutputFile::CreateTemporary(bool replacing)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device seed;
    std::mt19937 pick(seed());
    const std::string stem = ShortStem(replaced_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = stem + ".";
        for (auto bits = static_cast<std::uint32_t>(pick()), i = 0u; i < 8; ++i, bits >>= 4)
            candidate += kHex[bits & 0xF];
        candidate += ".tmp";
        // Registered before it exists: an interruption from the moment it is made removes it.
        registration_ = platform::RegisterTemporary(folder_, candidate);
        std::error_code ec;
        std::FILE* handle = folder_.CreateNew(candidate, replacing ? &replaced_ : nullptr, ec);
        if (handle == nullptr) {
            platform::UnregisterTemporary(std::exchange(registration_, -1));
            if (ec == std::errc::file_exists)
                continue;
            throw FileError(FileOperation::Create, target_, ec);
        }
        temporary_ = std::move(candidate);
        try {
            file_ = File::AdoptForWriting(handle, target_);
        } catch (...) {
            folder_.Remove(temporary_);
            platform::UnregisterTemporary(std::exchange(registration_, -1));
            throw;
        }
        return;
    }
    throw FileError(FileOperation::NameTemporary, target_, "every name tried is taken");
}

AtomicOutputFile::~AtomicOutputFile()
{
    if (committed_)
        return;
    file_ = File();
    if (!temporary_.empty())
        folder_.Remove(temporary_);
    platform::UnregisterTemporary(registration_);
}

void AtomicOutputFile::Commit()
{
    if (WritesInPlace()) {
        file_.Close();
        committed_ = true;
        return;
    }
    const bool durable = syncToDisk.load();
    if (durable)
        file_.Sync();
    file_.Close();
    std::error_code ec;
    if (!folder_.Replace(temporary_, replaced_, durable, ec))
        throw FileError(FileOperation::Replace, target_, ec);
    platform::UnregisterTemporary(std::exchange(registration_, -1));
    committed_ = true;
}

void SyncOutputsToDisk(bool on) noexcept
{
    syncToDisk = on;
}

void RemoveUnfinishedOutputs() noexcept
{
    platform::RemoveTemporaries();
}

} // namespace ea::io

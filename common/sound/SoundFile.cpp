#include "sound/SoundFile.h"

#include "sound/SoundError.h"

#include <sndfile.h>

#ifdef _WIN32
#include "platform/Utf8.h"
#endif

namespace ea::sound {

namespace {

// The library's reason for a failure; on Windows a system error comes with the system message's
// line break, which the line that carries it must not repeat.
std::string Reason(const char* text)
{
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

} // namespace

struct SoundFile::Handle {
    SNDFILE* File = nullptr;
    ~Handle()
    {
        if (File != nullptr)
            sf_close(File);
    }
};

SoundFile::SoundFile(std::string name) : name_(std::move(name)), handle_(std::make_unique<Handle>())
{
    SF_INFO info{};
#ifdef _WIN32
    // The wide name, for the narrow one would go through the code page and lose characters.
    handle_->File = sf_wchar_open(utf8::Widen(name_).c_str(), SFM_READ, &info);
#else
    handle_->File = sf_open(name_.c_str(), SFM_READ, &info);
#endif
    if (handle_->File == nullptr)
        throw SoundFileError(name_, "cannot be read as sound: " + Reason(sf_strerror(nullptr)));
    if (info.channels < 1 || info.samplerate < 1)
        throw SoundFileError(name_, "has no channels or no sample rate");
    if (info.frames <= 0)
        throw SoundFileError(name_, "holds no sound");
    channels_ = info.channels;
    rate_ = info.samplerate;
    frames_ = static_cast<std::uint64_t>(info.frames);
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    exact16_ = subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8;
    // Floating-point files are read as they are: values beyond -1 ... 1 are clipped later, not
    // scaled by a peak the library would have to search for.
    sf_command(handle_->File, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
}

SoundFile::~SoundFile() = default;
SoundFile::SoundFile(SoundFile&&) noexcept = default;
SoundFile& SoundFile::operator=(SoundFile&&) noexcept = default;

std::size_t SoundFile::Read(std::span<double> into)
{
    const auto groups = static_cast<sf_count_t>(into.size() / static_cast<std::size_t>(channels_));
    const sf_count_t got = sf_readf_double(handle_->File, into.data(), groups);
    if (got < 0 || (got == 0 && sf_error(handle_->File) != SF_ERR_NO_ERROR))
        throw SoundFileError(name_, "read error: " + Reason(sf_strerror(handle_->File)));
    return static_cast<std::size_t>(got);
}

} // namespace ea::sound

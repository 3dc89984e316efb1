#include "sound/SoundFile.h"

#include "sound/SoundBytes.h"
#include "sound/SoundError.h"

#include <sndfile.h>

#include <cstdio>
#include <vector>

namespace ea::sound {

namespace {

// Whether the library's count of samples follows from the file's size: uncompressed samples in
// a container that is no compressed format's. Elsewhere it is what a header or tag claims.
bool CountFollowsFromSize(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG)
        return false;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return true;
    default:
        return false;
    }
}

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

std::string ShortSoundText(const std::string& name, const SoundLength& length, int sampleRate)
{
    if (!length.Short() || sampleRate <= 0)
        return {};
    char seconds[80];
    std::snprintf(seconds, sizeof seconds, "%.2f of %.2f s", static_cast<double>(length.Frames) / sampleRate,
                  static_cast<double>(*length.Announced) / sampleRate);
    return "'" + name + "' ends after " + std::to_string(length.Frames) + " of the " +
           std::to_string(*length.Announced) + " samples its header announces (" + seconds + ")";
}

struct SoundFile::Handle {
    SNDFILE* File = nullptr;
    ~Handle()
    {
        if (File != nullptr)
            sf_close(File);
    }
};

SoundFile::SoundFile(std::string name) : SoundFile(name, SoundBytes::Open(name)) {}

SoundFile::SoundFile(std::string name, std::span<const std::uint8_t> bytes)
    : SoundFile(name, SoundBytes::InMemory(name, bytes))
{
}

SoundFile::SoundFile(std::string name, std::unique_ptr<SoundBytes> bytes)
    : name_(std::move(name)), bytes_(std::move(bytes)), header_(ReadHeaderLength(*bytes_))
{
    // A streamed WAV's data size of 0 would make the library read nothing: it reads to the end.
    if (header_.OpenDataSize)
        bytes_->Overlay(*header_.OpenDataSize, {0xFF, 0xFF, 0xFF, 0xFF});
    OpenLibrary();
}

SoundFile::~SoundFile() = default;
SoundFile::SoundFile(SoundFile&&) noexcept = default;
SoundFile& SoundFile::operator=(SoundFile&&) noexcept = default;

void SoundFile::OpenLibrary()
{
    handle_ = std::make_unique<Handle>();
    SF_VIRTUAL_IO io{&SoundBytes::LibraryLength, &SoundBytes::LibrarySeek, &SoundBytes::LibraryRead,
                     &SoundBytes::LibraryWrite, &SoundBytes::LibraryTell};
    SF_INFO info{};
    bytes_->Rewind();
    handle_->File = sf_open_virtual(&io, SFM_READ, &info, bytes_.get());
    bytes_->ThrowIfFailed();
    if (handle_->File == nullptr)
        throw SoundFileError(name_, "cannot be read as sound: " + Reason(sf_strerror(nullptr)));
    if (info.channels < 1 || info.samplerate < 1)
        throw SoundFileError(name_, "has no channels or no sample rate");
    if (info.frames <= 0)
        throw SoundFileError(name_, "holds no sound");
    channels_ = info.channels;
    rate_ = info.samplerate;
    format_ = info.format;
    libraryFrames_ = info.frames;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    exact16_ = subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8;
    // Floating-point files are read as they are: values beyond -1 ... 1 are clipped later, not
    // scaled by a peak the library would have to search for.
    sf_command(handle_->File, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
}

SoundLength SoundFile::Measure(std::uint64_t most)
{
    SoundLength length;
    const bool lengthGiven = libraryFrames_ != SF_COUNT_MAX;
    if (header_.Recognized)
        length.Announced = header_.Frames;
    else if (lengthGiven)
        length.Announced = static_cast<std::uint64_t>(libraryFrames_);
    if (lengthGiven && CountFollowsFromSize(format_)) {
        length.Frames = static_cast<std::uint64_t>(libraryFrames_);
        return length;
    }
    std::vector<float> block(4096 * static_cast<std::size_t>(channels_));
    while (length.Frames <= most) {
        const sf_count_t got = sf_readf_float(handle_->File, block.data(), 4096);
        bytes_->ThrowIfFailed();
        if (got < 0 || (got == 0 && sf_error(handle_->File) != SF_ERR_NO_ERROR))
            throw SoundFileError(name_, "read error: " + Reason(sf_strerror(handle_->File)));
        if (got == 0)
            break;
        length.Frames += static_cast<std::uint64_t>(got);
    }
    if (length.Frames == 0)
        throw SoundFileError(name_, "holds no sound");
    OpenLibrary();
    return length;
}

std::size_t SoundFile::Read(std::span<double> into)
{
    const auto groups = static_cast<sf_count_t>(into.size() / static_cast<std::size_t>(channels_));
    const sf_count_t got = sf_readf_double(handle_->File, into.data(), groups);
    bytes_->ThrowIfFailed();
    if (got < 0 || (got == 0 && sf_error(handle_->File) != SF_ERR_NO_ERROR))
        throw SoundFileError(name_, "read error: " + Reason(sf_strerror(handle_->File)));
    return static_cast<std::size_t>(got);
}

} // namespace ea::sound

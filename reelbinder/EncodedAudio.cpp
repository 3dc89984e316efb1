/*
 * Reads a sound file and encodes it into audio stream chunks while the movie is written, or, in a
 * build without sound input, refuses every sound file. The sound source and its encoder sit
 * together in Coding. The constructor opens the source, Pace builds the encoder from the video's
 * frame rate, CopyHeader writes the encoder's first chunk and CopyNextChunk writes the rest until
 * the encoder gives an empty one. Pace must run before either copy, because the encoder is null
 * until then. Failures of the sound and encoder layers leave as MuxError.
 */
#include "EncodedAudio.h"

#include "MovieMux.h"
#include "MuxFiles.h"

#ifdef MOVIEMUX_SOUND_FILES
#include "encode/StreamEncoder.h"
#include "sound/SoundError.h"
#include "sound/SoundFile.h"
#include "sound/SoundFileSource.h"
#include "sound/SoundToStream.h"
#endif

#include <array>

namespace moviemux {

#ifdef MOVIEMUX_SOUND_FILES
namespace {

// An EA audio stream file starts with its "SCHl" chunk; anything else may be a sound file.
bool StartsWithHeaderChunk(const std::filesystem::path& name)
{
    // OpenInput throws for a folder or a file that cannot be opened, so that failure reaches the
    // caller rather than a false.
    ea::io::File file = OpenInput(name);
    std::array<std::uint8_t, 4> id{};
    // The size test short-circuits, so the comma expression reads the first four bytes only from a
    // file that holds them, then compares them.
    return SizeOf(file) >= id.size() && (ReadAt(file, 0, id), ea::LoadFourCC(id.data()) == ea::kSCHl);
}

} // namespace

struct EncodedAudio::Coding {
    explicit Coding(const std::string& name) : Source(name, {}) {}
    ea::sound::SoundFileSource Source;
    std::unique_ptr<ea::encode::StreamEncoder> Encoder;
    bool HeaderGiven = false;
};

EncodedAudio::EncodedAudio(const std::filesystem::path& name, const SoundCoding& coding)
    : name_(ea::utf8::FromPath(name)), settings_(coding)
{
    try {
        // A file the sound library cannot read fails here, with its own text as the MuxError.
        coding_ = std::make_unique<Coding>(name_);
    } catch (const ea::sound::SoundFileError& e) {
        throw MuxError(e.what());
    }
}

EncodedAudio::~EncodedAudio() = default;

void EncodedAudio::Pace(std::uint32_t frameRate, std::uint32_t frameScale)
{
    ea::encode::StreamSettings settings;
    settings.FrameRate = frameRate;
    settings.FrameScale = frameScale;
    settings.Codec = settings_.Codec;
    settings.Bitrate = settings_.Bitrate;
    try {
        // Codec and bitrate come from the user's choice and the pacing from the AVI, so the
        // encoder can be built only once the video header is known.
        coding_->Encoder = ea::sound::MakeStreamEncoder(coding_->Source, settings);
    } catch (const ea::encode::StreamError& e) {
        throw MuxError(QuotedName(name_) + ": " + e.what());
    }
}

std::uint64_t EncodedAudio::Size() const noexcept { return coding_->Source.Frames(); }

// Before Pace there is no encoder, so progress stays at 0.
std::uint64_t EncodedAudio::Position() const noexcept { return coding_->Encoder ? coding_->Encoder->SamplesDone() : 0; }

void EncodedAudio::CopyHeader(ea::io::AtomicOutputFile& movie)
{
    // Whatever the encoder gives first is written as the header, so CopyHeader must come before
    // any CopyNextChunk.
    movie.Write(coding_->Encoder->NextChunk());
    coding_->HeaderGiven = true;
}

bool EncodedAudio::CopyNextChunk(ea::io::AtomicOutputFile& movie)
{
    try {
        const auto chunk = coding_->Encoder->NextChunk();
        // An empty chunk means the sound is used up; ConvertToMovie's last loop stops on this
        // false.
        if (chunk.empty())
            return false;
        movie.Write(chunk);
        return true;
    } catch (const ea::sound::SoundFileError& e) {
        throw MuxError(e.what());
    } catch (const ea::encode::StreamError& e) {
        throw MuxError(QuotedName(name_) + ": " + e.what());
    }
}

bool CanEncodeSoundFiles() { return true; }

bool CanEncodeLayer3() { return ea::sound::HaveLayer3Encoder(); }

bool IsSoundFile(const std::filesystem::path& name)
{
    // Files starting with "SCHl" are excluded first, so an EA stream is copied as it is even if
    // the sound library could read it.
    return !StartsWithHeaderChunk(name) && SoundFileCodecText(name).has_value();
}

std::optional<std::string> SoundFileCodecText(const std::filesystem::path& name)
{
    try {
        const ea::sound::SoundFile file(ea::utf8::FromPath(name));
        return "Codec version: sound file to encode (" + std::to_string(file.Channels()) + " ch, " +
               std::to_string(file.SampleRate()) + " Hz)";
    } catch (const ea::sound::SoundFileError&) {
        return std::nullopt;
    }
}

#else

struct EncodedAudio::Coding {};

EncodedAudio::EncodedAudio(const std::filesystem::path& name, const SoundCoding& coding)
    : name_(ea::utf8::FromPath(name)), settings_(coding)
{
    // Construction always throws in this build, so no object exists on which the empty members
    // below could run.
    throw MuxError(QuotedName(name_) + ": sound files cannot be encoded in this build");
}
EncodedAudio::~EncodedAudio() = default;
void EncodedAudio::Pace(std::uint32_t, std::uint32_t) {}
std::uint64_t EncodedAudio::Size() const noexcept { return 0; }
std::uint64_t EncodedAudio::Position() const noexcept { return 0; }
void EncodedAudio::CopyHeader(ea::io::AtomicOutputFile&) {}
bool EncodedAudio::CopyNextChunk(ea::io::AtomicOutputFile&) { return false; }
bool CanEncodeSoundFiles() { return false; }
bool CanEncodeLayer3() { return false; }
bool IsSoundFile(const std::filesystem::path&) { return false; }
std::optional<std::string> SoundFileCodecText(const std::filesystem::path&) { return std::nullopt; }

#endif

} // namespace moviemux

// The movie builder: an AVI's VP6 frames and an EA audio stream's chunks, interleaved one after
// the other into an EA movie, and the probes that look into the chosen files beforehand.
#include "MovieMux.h"

#include "AudioStream.h"
#include "AviReader.h"
#include "EncodedAudio.h"
#include "MuxFiles.h"
#include "io/AtomicOutputFile.h"
#include "riff/Avi.h"

#include <array>
#include <cctype>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

namespace moviemux {

namespace {

// The bytes 8-11 of an audio stream file: the marker of its "SCHl" chunk.
constexpr std::uint64_t kAudioMarkerOffset = 8;

void WriteFrame(ea::io::AtomicOutputFile& movie, ea::io::File& avi, std::uint32_t frameSize, bool key)
{
    if (frameSize > std::numeric_limits<std::uint32_t>::max() - ea::ChunkHeader::kBytes)
        throw MuxError(QuotedName(avi.Name()) + ": a frame at " + std::to_string(PositionOf(avi)) +
                       " is too large for a movie");
    std::array<std::uint8_t, ea::ChunkHeader::kBytes> head{};
    const auto chunkSize = static_cast<std::uint32_t>(frameSize + head.size());
    ea::ChunkHeader{key ? ea::kMV0K : ea::kMV0F, chunkSize}.Store(head.data());
    movie.Write(head);
    movie.CopyFrom(avi, frameSize);
}

// The four bytes after "SCHl" and its size, or nothing when the file is shorter.
std::optional<ea::FourCC> ReadAudioMarker(const std::filesystem::path& FileName)
{
    ea::io::File file = OpenInput(FileName);
    if (SizeOf(file) < kAudioMarkerOffset + 4)
        return std::nullopt;
    std::array<std::uint8_t, 4> marker{};
    ReadAt(file, kAudioMarkerOffset, marker);
    return ea::LoadFourCC(marker.data());
}

} // namespace

// Each operation tells a failure of the file layer in the builder's words.
void ConvertToMovie(ProgressSink& VideoProgress, ProgressSink& AudioProgress,
                    const std::filesystem::path& VideoFileName, const std::filesystem::path& AudioFileName,
                    const std::filesystem::path& OutputFileName, const SoundCoding& Coding)
try {
    // The audio is checked first: a wrong audio stream stops the conversion before the AVI is read.
    // A sound file is encoded on the way, one chunk per frame at the AVI's own frame rate.
    std::unique_ptr<AudioChunks> audio;
    EncodedAudio* encoded = nullptr;
    if (AudioFileName != std::filesystem::path(kNoAudio)) {
        if (IsSoundFile(AudioFileName)) {
            auto sound = std::make_unique<EncodedAudio>(AudioFileName, Coding);
            encoded = sound.get();
            audio = std::move(sound);
        } else {
            audio = std::make_unique<AudioStream>(AudioFileName);
        }
        AudioProgress.SetMaximum(audio->Size());
    }
    ea::io::File avi = OpenInput(VideoFileName);
    VideoProgress.SetMaximum(SizeOf(avi));
    const AviLayout layout = LocateAviLayout(avi);
    KeyFrameIndex index(VideoFileName, layout);
    if (encoded != nullptr)
        encoded->Pace(layout.Video.Header.FrameRate, layout.Video.Header.FrameScale);

    ea::io::AtomicOutputFile movie(ea::utf8::FromPath(OutputFileName));
    movie.Write(layout.Video.Header.ToChunk());
    if (audio)
        audio->CopyHeader(movie);

    // Each frame is followed by the audio stream's next chunk while it has chunks left.
    MoviWalker walker(avi, layout);
    std::uint32_t frameSize = 0;
    while (walker.NextFrame(frameSize)) {
        VideoProgress.SetPosition(PositionOf(avi));
        WriteFrame(movie, avi, frameSize, index.NextFrameIsKey());
        if (audio) {
            AudioProgress.SetPosition(audio->Position());
            audio->CopyNextChunk(movie);
        }
    }
    // Audio chunks left when the frames run out follow the last frame, so no sound is lost.
    if (audio) {
        while (audio->CopyNextChunk(movie))
            AudioProgress.SetPosition(audio->Position());
    }

    VideoProgress.SetPosition(PositionOf(avi));
    movie.Commit();
    if (audio)
        AudioProgress.SetPosition(audio->Position());
    VideoProgress.SetPosition(0);
    AudioProgress.SetPosition(0);
} catch (const ea::io::FileError& failure) {
    throw MuxErrorFrom(failure);
}

bool IsAviFile(const std::filesystem::path& FileName)
try {
    ea::io::File file = OpenInput(FileName);
    std::array<std::uint8_t, 12> head{};
    return file.Read(head) == head.size() && ea::LoadFourCC(head.data()) == ea::riff::kRIFF &&
           ea::LoadFourCC(head.data() + 8) == ea::riff::kAVI;
} catch (const ea::io::FileError& failure) {
    throw MuxErrorFrom(failure);
}

std::optional<std::string_view> InputAt(const std::filesystem::path& OutputFileName,
                                        const std::filesystem::path& VideoFileName,
                                        const std::filesystem::path& AudioFileName)
{
    // A name that does not exist, or cannot be looked at, is no input: equivalent() fails then.
    std::error_code ec;
    if (std::filesystem::equivalent(OutputFileName, VideoFileName, ec))
        return "video";
    if (AudioFileName != std::filesystem::path(kNoAudio) &&
        std::filesystem::equivalent(OutputFileName, AudioFileName, ec))
        return "audio";
    return std::nullopt;
}

std::uint8_t GetVP6Profile(const std::filesystem::path& FileName)
try {
    ea::io::File avi = OpenInput(FileName);
    const auto video = ReadVideoStream(avi);
    if (!video)
        return 0;
    auto text = ea::FourCCText(video->Header.CodecTag);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view handler(text.data(), 4);
    if (handler == "vp60")
        return 1;
    if (handler == "vp61")
        return 2;
    return 0;
} catch (const ea::io::FileError& failure) {
    throw MuxErrorFrom(failure);
}

bool IsGSTRStream(const std::filesystem::path& FileName)
try {
    return ReadAudioMarker(FileName) == ea::kGSTR;
} catch (const ea::io::FileError& failure) {
    throw MuxErrorFrom(failure);
}

void ReadVideoInfo(const std::filesystem::path& FileName, ea::MovieHeader& Header)
try {
    ea::io::File avi = OpenInput(FileName);
    const auto video = ReadVideoStream(avi);
    if (!video)
        throw MuxError(QuotedName(FileName) + " is not an AVI file with a video stream");
    Header.CodecTag = video->Header.CodecTag;
    Header.FrameScale = video->Header.FrameScale;
    Header.FrameRate = video->Header.FrameRate;
    Header.FrameCount = video->Header.FrameCount;
    Header.MaxFrameSize = video->Header.MaxFrameSize;
    Header.FrameWidth = video->Header.FrameWidth;
    Header.FrameHeight = video->Header.FrameHeight;
} catch (const ea::io::FileError& failure) {
    throw MuxErrorFrom(failure);
}

void ReadSoundInfo(const std::filesystem::path& FileName, ea::MovieHeader& Header)
try {
    const auto marker = ReadAudioMarker(FileName);
    if (!marker)
        throw MuxError(QuotedName(FileName) + " is too short for an audio stream");
    Header.CodecTag = *marker;
} catch (const ea::io::FileError& failure) {
    throw MuxErrorFrom(failure);
}

} // namespace moviemux

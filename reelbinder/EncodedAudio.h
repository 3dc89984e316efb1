// A sound file as a movie's audio, encoded on the way: its EA-XA or EA Layer III chunks are paced by the AVI's own
// frame rate (FrameRate / FrameScale), so that chunk k carries the sound of frame k and the sound
// never drifts from the picture. Built only where the sound-file input is (libsndfile, libsoxr).
#pragma once

#include "AudioStream.h"
#include "MovieMux.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace moviemux {

class EncodedAudio final : public AudioChunks {
public:
    // Opens the sound file; throws MuxError naming it when it cannot be encoded.
    EncodedAudio(const std::filesystem::path& name, const SoundCoding& coding);
    ~EncodedAudio() override;

    // Sets the pacing: one chunk per video frame of frameRate / frameScale per second. Throws
    // MuxError when the rate does not fit the sound's.
    void Pace(std::uint32_t frameRate, std::uint32_t frameScale);

    std::uint64_t Size() const noexcept override;
    std::uint64_t Position() const noexcept override;
    void CopyHeader(ea::io::AtomicOutputFile& movie) override;
    bool CopyNextChunk(ea::io::AtomicOutputFile& movie) override;

private:
    struct Coding;
    std::string name_;
    SoundCoding settings_;
    std::unique_ptr<Coding> coding_;
};

} // namespace moviemux

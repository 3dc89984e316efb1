// A sound file as the encoders' sample source: read through libsndfile, resampled with libsoxr
// when another rate is asked for, and turned into 16-bit samples (rounded, dithered if asked). Its
// length is the file's measured one: a file shorter than its header says gives what it holds, and
// one whose length is unknown (a stream from a pipe) is read to its end; nothing is made up.
#pragma once

#include "encode/SampleSource.h"
#include "sound/Pcm16.h"
#include "sound/Resampler.h"
#include "sound/SoundFile.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ea::sound {

// Most channels an EA audio stream can carry.
inline constexpr int kMaxStreamChannels = 6;

// The sample rates taken, of the file and of the stream: below them a video frame holds too few
// samples for a chunk, above them no sound is made.
inline constexpr int kMinSampleRate = 1000;
inline constexpr int kMaxSampleRate = 768000;

struct SoundOptions {
    int SampleRate = 0;  // 0: keep the file's rate
    bool Dither = false; // TPDF dither where the file holds more than 16 bits per sample
};

class SoundFileSource final : public encode::SampleSource {
public:
    // Opens the file by name, or takes one opened already, and measures it. Throws
    // SoundFileError (naming the file) when it cannot be read, holds no sound, has more than
    // kMaxStreamChannels channels, a rate outside kMinSampleRate ... kMaxSampleRate, or cannot be
    // resampled to the rate asked for (which must lie in that range too).
    SoundFileSource(const std::string& name, const SoundOptions& options);
    SoundFileSource(SoundFile file, const SoundOptions& options);

    int Channels() const override { return file_.Channels(); }
    int SampleRate() const override { return rate_; }
    std::uint64_t Frames() const override { return frames_; }
    std::size_t Read(std::span<std::int16_t> interleaved) override;

    const std::string& Name() const noexcept { return file_.Name(); }
    // The file's length at its own rate (InputRate): what it holds and what it announces.
    const SoundLength& InputLength() const noexcept { return length_; }
    int InputRate() const noexcept { return file_.SampleRate(); }
    // Samples per channel that the file held when it was measured but no longer gave when it was
    // read (it changed in between); the encoders make them up with silence. Known at the end.
    std::uint64_t Vanished() const noexcept { return vanished_; }

private:
    // Refills pending_ from the file (through the resampler); false at the end.
    bool Fill();
    // Reads the next block of the file into `into`; 0 at the end of the measured length.
    std::size_t ReadFile(std::span<double> into);

    SoundFile file_;
    SoundLength length_;
    int rate_;
    std::uint64_t frames_;
    std::optional<Resampler> resampler_;
    Pcm16 convert_;
    std::vector<double> input_;   // one block of the file's samples
    std::size_t inputFrames_ = 0; // frames in input_
    std::size_t inputAt_ = 0;     // frames of input_ given to the resampler
    bool inputEnded_ = false;
    std::vector<double> pending_; // one block of samples at the stream's rate
    std::size_t pendingFrames_ = 0;
    std::size_t pendingAt_ = 0;
    std::uint64_t delivered_ = 0;
    std::uint64_t read_ = 0;
    std::uint64_t vanished_ = 0;
    bool ended_ = false;
};

} // namespace ea::sound

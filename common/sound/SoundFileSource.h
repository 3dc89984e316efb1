// A sound file as the encoders' sample source: read through libsndfile, resampled with libsoxr
// when another rate is asked for, and turned into 16-bit samples (rounded, dithered if asked).
#pragma once

#include "encode/SampleSource.h"
#include "sound/Pcm16.h"
#include "sound/Resampler.h"
#include "sound/SoundFile.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ea::sound {

// Most channels an EA audio stream can carry.
inline constexpr int kMaxStreamChannels = 6;

struct SoundOptions {
    int SampleRate = 0;  // 0: keep the file's rate
    bool Dither = false; // TPDF dither where the file holds more than 16 bits per sample
};

class SoundFileSource final : public encode::SampleSource {
public:
    // Throws SoundFileError (naming the file) when it cannot be read, holds no sound, has more
    // than kMaxStreamChannels channels, or cannot be resampled to the rate asked for.
    SoundFileSource(const std::string& name, const SoundOptions& options);

    int Channels() const override { return file_.Channels(); }
    int SampleRate() const override { return rate_; }
    std::uint64_t Frames() const override { return frames_; }
    std::size_t Read(std::span<std::int16_t> interleaved) override;

private:
    // Refills pending_ from the file (through the resampler); false at the end.
    bool Fill();

    SoundFile file_;
    int rate_;
    std::uint64_t frames_;
    std::optional<Resampler> resampler_;
    Pcm16 convert_;
    std::vector<double> input_;
    std::vector<double> pending_;
    std::size_t pendingAt_ = 0;
    std::uint64_t delivered_ = 0;
    std::uint64_t read_ = 0;
    bool ended_ = false;
};

} // namespace ea::sound

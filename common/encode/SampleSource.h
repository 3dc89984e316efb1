// Where the encoders take their sound from: interleaved 16-bit samples, read in pieces, with the
// channel count, rate and length known before the first read (the stream header needs them).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ea::encode {

class SampleSource {
public:
    virtual ~SampleSource() = default;

    virtual int Channels() const = 0;
    virtual int SampleRate() const = 0;
    // Samples per channel that the reads deliver in all.
    virtual std::uint64_t Frames() const = 0;
    // Fills `interleaved` (a whole number of channel groups) with the next samples; returns the
    // groups written, fewer than asked for only at the end.
    virtual std::size_t Read(std::span<std::int16_t> interleaved) = 0;
};

// A source over samples already in memory.
class MemorySource final : public SampleSource {
public:
    MemorySource(std::span<const std::int16_t> interleaved, int channels, int sampleRate)
        : samples_(interleaved), channels_(channels), rate_(sampleRate)
    {
    }
    int Channels() const override { return channels_; }
    int SampleRate() const override { return rate_; }
    std::uint64_t Frames() const override { return samples_.size() / static_cast<std::size_t>(channels_); }
    std::size_t Read(std::span<std::int16_t> interleaved) override
    {
        const std::size_t n = std::min(interleaved.size(), samples_.size() - at_) / static_cast<std::size_t>(channels_) *
                              static_cast<std::size_t>(channels_);
        std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(at_), n, interleaved.begin());
        at_ += n;
        return n / static_cast<std::size_t>(channels_);
    }

private:
    std::span<const std::int16_t> samples_;
    int channels_;
    int rate_;
    std::size_t at_ = 0;
};

} // namespace ea::encode

// An EA audio stream of codec 10 made from a sample source, chunk by chunk: SCHl (the tagged
// header: GSTR or PT, revision, channels, rate, sample count), SCCl (the SCDl count), one SCDl
// per video frame paced by ChunkPacer, SCEl. Every chunk is padded with zero bytes to a multiple
// of 4, as in the real movies. The source is read a chunk at a time, so memory stays small
// whatever the length.
#pragma once

#include "codec/eaxa/XaEncoder.h"
#include "encode/StreamEncoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ea::encode {

class EaxaStreamEncoder final : public StreamEncoder {
public:
    // Throws StreamError when the source has 0 or more than 6 channels, a rate the pacing cannot
    // follow, or more samples than the header can count.
    EaxaStreamEncoder(SampleSource& source, const StreamSettings& settings);

    std::span<const std::uint8_t> NextChunk() override;

    std::uint64_t TotalSamples() const noexcept override { return total_; }
    std::uint64_t SamplesDone() const noexcept override { return done_; }
    std::uint64_t DataChunks() const noexcept override { return dataChunks_; }
    const AudioFormat& Format() const noexcept override { return format_; }

private:
    enum class Next : std::uint8_t { Header, Count, Data, End, Done };

    SampleSource& source_;
    AudioFormat format_;
    eaxa::XaEncoder encoder_;
    std::optional<ChunkPacer> pacer_;
    std::uint64_t fixed_;
    bool codecItem_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    std::uint64_t dataChunks_;
    Next next_ = Next::Header;
    std::vector<std::int16_t> pcm_;
    std::vector<std::uint8_t> payload_;
    std::vector<std::uint8_t> chunk_;
};

} // namespace ea::encode

// An EA audio stream of codec 23 made from a sample source: the sound coded as MPEG Layer III by
// libmp3lame (MPEG-1 at 32000 Hz and above, MPEG-2/2.5 below), its frames repacked into EA frames
// of one granule each, in the same SCHl, SCCl,
// SCDl..., SCEl layout as the EA-XA streams. Each SCDl holds whole granules: N (the samples the
// chunk yields, little-endian), 8 zero bytes, the EA frames. The decoder drops the first 1105
// samples it decodes, which is what lame's delay (576) and the synthesis delay (529) come to at
// every rate, so the chunks yield the source's samples from the first on. The pacing follows the video frames
// as the EA-XA chunks do, in granules instead of 28-sample frames.
#pragma once

#include "encode/LameEncoder.h"
#include "encode/Layer3Rates.h"
#include "encode/Mp3Repacker.h"
#include "encode/StreamEncoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ea::encode {

class Layer3StreamEncoder final : public StreamEncoder {
public:
    // Throws StreamError when the source has other than 1 or 2 channels, a rate that is no Layer
    // III rate (IsLayer3SampleRate), a rate the pacing cannot follow, or more samples than the
    // header can count, and for a bit rate its rate does not have (Layer3Bitrates).
    Layer3StreamEncoder(SampleSource& source, const StreamSettings& settings);

    std::span<const std::uint8_t> NextChunk() override;

    std::uint64_t TotalSamples() const noexcept override { return total_; }
    std::uint64_t SamplesDone() const noexcept override { return done_; }
    std::uint64_t DataChunks() const noexcept override { return dataChunks_; }
    const AudioFormat& Format() const noexcept override { return format_; }
    int Bitrate() const noexcept { return kbps_; }
    const Mp3RepackCounts& Counts() const noexcept { return repacker_.Counts(); }

private:
    enum class Next : std::uint8_t { Header, Count, Data, End, Done };

    // Codes source samples until `granules` EA frames are ready or all is coded.
    void Produce(std::uint64_t granules);

    SampleSource& source_;
    AudioFormat format_;
    int kbps_;
    LameEncoder lame_;
    Mp3Repacker repacker_;
    ChunkPacer pacer_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;     // samples per channel the chunks so far yield
    std::uint64_t granules_ = 0; // EA frames written so far
    std::uint64_t read_ = 0;     // samples per channel given to lame
    bool flushed_ = false;
    std::uint64_t dataChunks_;
    Next next_ = Next::Header;
    std::vector<std::int16_t> pcm_;
    std::vector<std::uint8_t> mp3_;
    std::vector<std::uint8_t> chunk_;
};

} // namespace ea::encode

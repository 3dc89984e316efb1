// An EA audio stream of codec 10 made from a sample source, chunk by chunk: SCHl (the tagged
// header: GSTR or PT, revision, channels, rate, sample count), SCCl (the SCDl count), one SCDl
// per video frame paced by ChunkPacer, SCEl. Every chunk is padded with zero bytes to a multiple
// of 4, as in the real movies. The source is read a chunk at a time, so memory stays small
// whatever the length.
#pragma once

#include "codec/eaxa/XaEncoder.h"
#include "ea/AudioFormat.h"
#include "ea/Container.h"
#include "encode/ChunkPacer.h"
#include "encode/SampleSource.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace ea::encode {

// A source the stream cannot carry (channels, rate, length out of range).
class StreamError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct StreamSettings {
    HeaderMarker Marker = HeaderMarker::GSTR;
    int Revision = 3;
    eaxa::Quality Search = eaxa::Quality::Best;
    // Video frames per second, FrameRate / FrameScale: one SCDl per frame. A stand-alone stream
    // uses 25, the rate of the real movies.
    std::uint32_t FrameRate = 25;
    std::uint32_t FrameScale = 1;
    // When not 0: chunks of this many samples each instead of one per video frame.
    std::uint32_t ChunkSamples = 0;
    // Write the codec item (0xA0, 10). The real movies leave it out; 10 is what a header without
    // it means.
    bool CodecItem = false;
};

class EaxaStreamEncoder {
public:
    // Throws StreamError when the source has 0 or more than 6 channels, a rate the pacing cannot
    // follow, or more samples than the header can count.
    EaxaStreamEncoder(SampleSource& source, const StreamSettings& settings);

    // The next chunk of the stream, head included; empty after SCEl. Valid until the next call.
    std::span<const std::uint8_t> NextChunk();

    std::uint64_t TotalSamples() const noexcept { return total_; }
    std::uint64_t SamplesDone() const noexcept { return done_; }
    std::uint64_t DataChunks() const noexcept { return dataChunks_; }
    const AudioFormat& Format() const noexcept { return format_; }

private:
    enum class Next : std::uint8_t { Header, Count, Data, End, Done };

    void Finish(FourCC id); // pads chunk_ and stores its head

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

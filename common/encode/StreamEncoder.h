// What the EA audio stream encoders share: their settings, their error, the interface the
// programs drive them by (one chunk at a time: SCHl, SCCl, the SCDl chunks, SCEl), and the chunk
// writing both codecs use, so that their streams differ only in the SCDl payloads.
#pragma once

#include "codec/eaxa/XaEncoder.h"
#include "ea/AudioFormat.h"
#include "ea/Container.h"
#include "encode/ChunkPacer.h"
#include "encode/SampleSource.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace ea::encode {

// Samples per channel the header's 0x85 item can count and the decoders' chunk sizes can hold.
inline constexpr std::uint64_t kMaxStreamSamples = 0x7FFFFFFF;

// A source the stream cannot carry (channels, rate, length out of range), or a codec this build
// does not have.
class StreamError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct StreamSettings {
    HeaderMarker Marker = HeaderMarker::GSTR;
    int Revision = 3;
    // kCodecEAXA (10) or kCodecMpeg (23, Layer III through libmp3lame).
    std::int32_t Codec = kCodecEAXA;
    eaxa::Quality Search = eaxa::Quality::Best;
    // Layer III bit rate in kbit/s; 0 picks one by the channel count.
    int Bitrate = 0;
    // Video frames per second, FrameRate / FrameScale: one SCDl per frame. A stand-alone stream
    // uses 25, the rate of the real movies.
    std::uint32_t FrameRate = 25;
    std::uint32_t FrameScale = 1;
    // When not 0: chunks of this many samples each instead of one per video frame (EA-XA only).
    std::uint32_t ChunkSamples = 0;
    // Write the codec item (0xA0). The real EA-XA movies leave it out; 10 is what a header without
    // it means. Codec 23 always has it.
    bool CodecItem = false;
};

class StreamEncoder {
public:
    virtual ~StreamEncoder() = default;

    // The next chunk of the stream, head included; empty after SCEl. Valid until the next call.
    virtual std::span<const std::uint8_t> NextChunk() = 0;

    virtual std::uint64_t TotalSamples() const noexcept = 0;
    virtual std::uint64_t SamplesDone() const noexcept = 0;
    virtual std::uint64_t DataChunks() const noexcept = 0;
    virtual const AudioFormat& Format() const noexcept = 0;
};

// The stream's format from its source and settings. Throws StreamError when the source has no
// channels, more than maxChannels, no rate, or more samples than the header can count.
AudioFormat StreamFormat(const SampleSource& source, const StreamSettings& settings, int maxChannels);

// The pacer of the SCDl chunks; throws StreamError where the frame rate cannot be followed.
ChunkPacer StreamPacer(const AudioFormat& format, const StreamSettings& settings, ChunkBlocks blocks);

// SCHl: the tagged header, less the revision item when it is 0 and the codec item unless asked
// for (a header without them means revision 0 and codec 10).
void StoreHeaderChunk(const AudioFormat& format, bool codecItem, std::vector<std::uint8_t>& chunk);
// SCCl: the SCDl count, in the stream's byte order.
void StoreCountChunk(const AudioFormat& format, std::uint64_t dataChunks, std::vector<std::uint8_t>& chunk);
// Pads `chunk` (head and payload, its head a placeholder) to a multiple of 4 with zero bytes and
// stores its head.
void FinishChunk(FourCC id, std::vector<std::uint8_t>& chunk);

} // namespace ea::encode

#include "encode/Layer3StreamEncoder.h"

#include "ea/ByteOrder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace ea::encode {

namespace {

constexpr std::uint64_t kGranuleSamples = kLayer3Blocks.Samples;
constexpr std::uint64_t kStartDelay = kLayer3Blocks.Lead;
// The bytes in front of the EA frames of an SCDl payload: N and 8 unread bytes.
constexpr std::size_t kPayloadHead = 12;
// Samples per channel handed to lame at a time: two MPEG-1 frames, four MPEG-2 ones.
constexpr std::size_t kReadSamples = 2304;

AudioFormat MpegFormat(const SampleSource& source, StreamSettings settings)
{
    settings.Codec = kCodecMpeg;
    AudioFormat f = StreamFormat(source, settings, 2);
    if (!IsLayer3SampleRate(f.SampleRate))
        throw StreamError("a Layer III stream is 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 Hz, "
                          "not " + std::to_string(f.SampleRate) + " (resample the sound to one of them)");
    return f;
}

int Kbps(const StreamSettings& s, const AudioFormat& f)
{
    const int kbps = s.Bitrate == 0 ? DefaultLayer3Bitrate(f.SampleRate, f.Channels) : s.Bitrate;
    if (!IsLayer3Bitrate(f.SampleRate, kbps))
        throw StreamError(std::to_string(kbps) + " kbit/s is not a bit rate of Layer III at " +
                          std::to_string(f.SampleRate) + " Hz (" + Layer3VersionName(f.SampleRate) + "): " +
                          Layer3BitrateList(f.SampleRate));
    return kbps;
}

LameEncoder StartLame(const AudioFormat& f, int kbps)
{
    std::optional<LameEncoder> started;
    try {
        started.emplace(f.Channels, f.SampleRate, kbps);
    } catch (const LameError& e) {
        throw StreamError(e.what());
    }
    LameEncoder lame = std::move(*started);
    // The decoder's start delay matches lame's delay of one granule only (576 samples at every
    // rate: MPEG-2 frames are one granule, MPEG-1 frames two).
    if (static_cast<std::uint64_t>(lame.EncoderDelay()) + 529 != kStartDelay)
        throw StreamError("this libmp3lame delays the sound by " + std::to_string(lame.EncoderDelay()) +
                          " samples, not 576");
    return lame;
}

// EA frames needed for the first `samples` samples per channel after the start delay.
std::uint64_t GranulesFor(std::uint64_t samples)
{
    return (samples + kStartDelay + kGranuleSamples - 1) / kGranuleSamples;
}

} // namespace

Layer3StreamEncoder::Layer3StreamEncoder(SampleSource& source, const StreamSettings& settings)
    : source_(source), format_(MpegFormat(source, settings)), kbps_(Kbps(settings, format_)),
      lame_(StartLame(format_, kbps_)), pacer_(StreamPacer(format_, settings, kLayer3Blocks)),
      total_(source.Frames()),
      dataChunks_(ChunkPacer::ChunkCount(total_, static_cast<std::uint32_t>(format_.SampleRate), settings.FrameRate,
                                         settings.FrameScale, kLayer3Blocks))
{
    if (settings.ChunkSamples != 0)
        throw StreamError("Layer III chunks follow the frame rate; a fixed chunk size is for EA-XA only");
}

void Layer3StreamEncoder::Produce(std::uint64_t granules)
{
    const auto channels = static_cast<std::size_t>(format_.Channels);
    while (repacker_.Ready() < granules && !flushed_) {
        mp3_.clear();
        if (read_ < total_) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kReadSamples, total_ - read_));
            pcm_.resize(n * channels);
            // A source that ends early is made up with silence: the header has promised the length.
            const std::size_t got = source_.Read(pcm_);
            std::fill(pcm_.begin() + static_cast<std::ptrdiff_t>(got * channels), pcm_.end(), std::int16_t{0});
            lame_.Encode(pcm_, mp3_);
            read_ += n;
        } else {
            lame_.Flush(mp3_);
            flushed_ = true;
        }
        try {
            repacker_.Push(mp3_);
        } catch (const Mp3RepackError& e) {
            throw StreamError(std::string("libmp3lame's frames could not be repacked: ") + e.what());
        }
    }
    if (repacker_.Ready() < granules)
        throw StreamError("libmp3lame gave fewer granules than the sound needs");
}

std::span<const std::uint8_t> Layer3StreamEncoder::NextChunk()
{
    switch (next_) {
    case Next::Header:
        StoreHeaderChunk(format_, true, chunk_);
        next_ = Next::Count;
        break;
    case Next::Count:
        StoreCountChunk(format_, dataChunks_, chunk_);
        next_ = done_ < total_ ? Next::Data : Next::End;
        break;
    case Next::Data: {
        // The pacer's counts are whole granules after the start delay; the last chunk ends with
        // the sound, its last granule's remaining samples dropped by the decoder.
        const std::uint64_t n = std::min(pacer_.Next(), total_ - done_);
        const std::uint64_t granules = GranulesFor(done_ + n) - granules_;
        Produce(granules);
        chunk_.assign(ChunkHeader::kBytes + kPayloadHead, 0);
        // N is little-endian in every stream, GSTR ones too.
        StoreLE32(chunk_.data() + ChunkHeader::kBytes, static_cast<std::uint32_t>(n));
        repacker_.Take(static_cast<std::size_t>(granules), chunk_);
        FinishChunk(kSCDl, chunk_);
        granules_ += granules;
        done_ += n;
        next_ = done_ < total_ ? Next::Data : Next::End;
        break;
    }
    case Next::End:
        chunk_.assign(ChunkHeader::kBytes, 0);
        FinishChunk(kSCEl, chunk_);
        next_ = Next::Done;
        break;
    case Next::Done:
        chunk_.clear();
        break;
    }
    return chunk_;
}

} // namespace ea::encode

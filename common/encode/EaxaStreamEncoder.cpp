#include "encode/EaxaStreamEncoder.h"

#include <algorithm>

namespace ea::encode {

namespace {

AudioFormat XaFormat(const SampleSource& source, StreamSettings settings)
{
    settings.Codec = kCodecEAXA;
    return StreamFormat(source, settings, eaxa::kMaxChannels);
}

std::optional<ChunkPacer> Pacer(const AudioFormat& format, const StreamSettings& s)
{
    if (s.ChunkSamples > 0)
        return std::nullopt;
    return StreamPacer(format, s, kXaBlocks);
}

std::uint64_t CountDataChunks(const AudioFormat& f, const StreamSettings& s)
{
    const auto total = static_cast<std::uint64_t>(f.SampleCount);
    if (s.ChunkSamples > 0)
        return (total + s.ChunkSamples - 1) / s.ChunkSamples;
    return ChunkPacer::ChunkCount(total, static_cast<std::uint32_t>(f.SampleRate), s.FrameRate, s.FrameScale);
}

} // namespace

EaxaStreamEncoder::EaxaStreamEncoder(SampleSource& source, const StreamSettings& settings)
    : source_(source), format_(XaFormat(source, settings)),
      encoder_(eaxa::EncoderSettings{format_.Channels, settings.Revision, settings.Marker == HeaderMarker::GSTR,
                                     settings.Search}),
      pacer_(Pacer(format_, settings)), fixed_(settings.ChunkSamples), codecItem_(settings.CodecItem),
      total_(source.Frames()), dataChunks_(CountDataChunks(format_, settings))
{
    if (fixed_ > (1u << 18))
        throw StreamError("chunks of over 262144 samples are not written");
}

std::span<const std::uint8_t> EaxaStreamEncoder::NextChunk()
{
    switch (next_) {
    case Next::Header:
        StoreHeaderChunk(format_, codecItem_, chunk_);
        next_ = Next::Count;
        break;
    case Next::Count:
        StoreCountChunk(format_, dataChunks_, chunk_);
        next_ = done_ < total_ ? Next::Data : Next::End;
        break;
    case Next::Data: {
        const std::uint64_t n = std::min(pacer_ ? pacer_->Next() : fixed_, total_ - done_);
        const auto channels = static_cast<std::size_t>(format_.Channels);
        pcm_.resize(static_cast<std::size_t>(n) * channels);
        // A source that ends early is made up with silence: the header has promised the length.
        const std::size_t got = source_.Read(pcm_);
        std::fill(pcm_.begin() + static_cast<std::ptrdiff_t>(got * channels), pcm_.end(), std::int16_t{0});
        encoder_.EncodeChunk(pcm_, payload_);
        chunk_.assign(ChunkHeader::kBytes, 0);
        chunk_.insert(chunk_.end(), payload_.begin(), payload_.end());
        FinishChunk(kSCDl, chunk_);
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

#include "encode/EaxaStreamEncoder.h"

#include "ea/AudioHeader.h"
#include "ea/ByteOrder.h"
#include "ea/Container.h"

#include <algorithm>
#include <string>

namespace ea::encode {

namespace {

// Samples the 0x85 item can count and the decoders' chunk sizes can hold.
constexpr std::uint64_t kMaxSamples = 0x7FFFFFFF;

eaxa::EncoderSettings CodecSettings(const SampleSource& source, const StreamSettings& s)
{
    if (source.Channels() < 1 || source.Channels() > eaxa::kMaxChannels)
        throw StreamError("an EA audio stream holds 1 to " + std::to_string(eaxa::kMaxChannels) + " channels, not " +
                          std::to_string(source.Channels()));
    if (source.SampleRate() < 1)
        throw StreamError("the sample rate must be above 0");
    if (source.Frames() > kMaxSamples)
        throw StreamError("the sound is too long for an EA audio stream (" + std::to_string(source.Frames()) + " samples)");
    return {source.Channels(), s.Revision, s.Marker == HeaderMarker::GSTR, s.Search};
}

std::optional<ChunkPacer> Pacer(const SampleSource& source, const StreamSettings& s)
{
    if (s.ChunkSamples > 0)
        return std::nullopt;
    try {
        return ChunkPacer(static_cast<std::uint32_t>(source.SampleRate()), s.FrameRate, s.FrameScale);
    } catch (const PacingError& e) {
        throw StreamError(e.what());
    }
}

std::uint64_t CountDataChunks(const SampleSource& source, const StreamSettings& s)
{
    if (s.ChunkSamples > 0)
        return (source.Frames() + s.ChunkSamples - 1) / s.ChunkSamples;
    return ChunkPacer::ChunkCount(source.Frames(), static_cast<std::uint32_t>(source.SampleRate()), s.FrameRate, s.FrameScale);
}

// The tagged header: the core's items for the format, less the revision item when it is 0 and the
// codec item unless asked for (a header without them means revision 0 and codec 10; the real
// movies carry no codec item).
std::vector<std::uint8_t> HeaderPayload(const AudioFormat& f, bool codecItem)
{
    std::vector<AudioHeaderItem> items = AudioHeaderItems(f);
    std::erase_if(items, [&](const AudioHeaderItem& item) {
        return (item.Tag == kTagRevision && f.Revision == 0) || (item.Tag == kTagCodec && !codecItem);
    });
    return StoreAudioHeader(f.Marker, items);
}

} // namespace

EaxaStreamEncoder::EaxaStreamEncoder(SampleSource& source, const StreamSettings& settings)
    : source_(source), encoder_(CodecSettings(source, settings)), pacer_(Pacer(source, settings)),
      fixed_(settings.ChunkSamples), codecItem_(settings.CodecItem), total_(source.Frames()), dataChunks_(CountDataChunks(source, settings))
{
    if (fixed_ > (1u << 18))
        throw StreamError("chunks of over 262144 samples are not written");
    format_.Channels = source.Channels();
    format_.SampleRate = source.SampleRate();
    format_.Revision = settings.Revision;
    format_.Codec = kCodecEAXA;
    format_.SampleCount = static_cast<std::int32_t>(total_);
    format_.Marker = settings.Marker;
}

void EaxaStreamEncoder::Finish(FourCC id)
{
    while (chunk_.size() % 4 != 0)
        chunk_.push_back(0);
    ChunkHeader{id, static_cast<std::uint32_t>(chunk_.size())}.Store(chunk_.data());
}

std::span<const std::uint8_t> EaxaStreamEncoder::NextChunk()
{
    chunk_.assign(ChunkHeader::kBytes, 0);
    switch (next_) {
    case Next::Header: {
        const std::vector<std::uint8_t> header = HeaderPayload(format_, codecItem_);
        chunk_.insert(chunk_.end(), header.begin(), header.end());
        Finish(kSCHl);
        next_ = Next::Count;
        break;
    }
    case Next::Count: {
        const auto count = static_cast<std::uint32_t>(dataChunks_);
        chunk_.resize(chunk_.size() + 4);
        StoreLE32(chunk_.data() + 8, format_.BigEndianStream() ? ByteSwap32(count) : count);
        Finish(kSCCl);
        next_ = done_ < total_ ? Next::Data : Next::End;
        break;
    }
    case Next::Data: {
        const std::uint64_t n = std::min(pacer_ ? pacer_->Next() : fixed_, total_ - done_);
        const auto channels = static_cast<std::size_t>(format_.Channels);
        pcm_.resize(static_cast<std::size_t>(n) * channels);
        // A source that ends early is made up with silence: the header has promised the length.
        const std::size_t got = source_.Read(pcm_);
        std::fill(pcm_.begin() + static_cast<std::ptrdiff_t>(got * channels), pcm_.end(), std::int16_t{0});
        encoder_.EncodeChunk(pcm_, payload_);
        chunk_.insert(chunk_.end(), payload_.begin(), payload_.end());
        Finish(kSCDl);
        done_ += n;
        next_ = done_ < total_ ? Next::Data : Next::End;
        break;
    }
    case Next::End:
        Finish(kSCEl);
        next_ = Next::Done;
        break;
    case Next::Done:
        chunk_.clear();
        break;
    }
    return chunk_;
}

} // namespace ea::encode

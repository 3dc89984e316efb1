/*
 * Holds the steps the stream encoders share. StreamFormat checks a sample source and turns it into
 * the AudioFormat the header describes, StreamPacer builds the chunk pacer, and the Store
 * functions build the SCHl and SCCl chunks. Each chunk is built with zeroed header bytes in front
 * and closed by FinishChunk, which pads it and writes that header.
 */
#include "encode/StreamEncoder.h"

#include "ea/AudioHeader.h"
#include "ea/ByteOrder.h"

#include <string>

namespace ea::encode {

AudioFormat StreamFormat(const SampleSource& source, const StreamSettings& settings, int maxChannels)
{
    if (source.Channels() < 1 || source.Channels() > maxChannels)
        throw StreamError("an EA audio stream of this codec holds 1 to " + std::to_string(maxChannels) +
                          " channels, not " + std::to_string(source.Channels()));
    if (source.SampleRate() < 1)
        throw StreamError("the sample rate must be above 0");
    if (source.Frames() > kMaxStreamSamples)
        throw StreamError("the sound is too long for an EA audio stream (" + std::to_string(source.Frames()) + " samples)");
    AudioFormat f;
    f.Channels = source.Channels();
    f.SampleRate = source.SampleRate();
    f.Revision = settings.Revision;
    f.Codec = settings.Codec;
    f.SampleCount = static_cast<std::int32_t>(source.Frames());
    f.Marker = settings.Marker;
    return f;
}

ChunkPacer StreamPacer(const AudioFormat& format, const StreamSettings& settings, ChunkBlocks blocks)
{
    try {
        return ChunkPacer(static_cast<std::uint32_t>(format.SampleRate), settings.FrameRate, settings.FrameScale, blocks);
    } catch (const PacingError& e) {
        throw StreamError(e.what());
    }
}

void StoreHeaderChunk(const AudioFormat& format, bool codecItem, std::vector<std::uint8_t>& chunk)
{
    std::vector<AudioHeaderItem> items = AudioHeaderItems(format);
    std::erase_if(items, [&](const AudioHeaderItem& item) {
        // A revision of 0 leaves the revision item out, and codecItem false leaves the codec item
        // out.
        return (item.Tag == kTagRevision && format.Revision == 0) || (item.Tag == kTagCodec && !codecItem);
    });
    const std::vector<std::uint8_t> header = StoreAudioHeader(format.Marker, items);
    chunk.assign(ChunkHeader::kBytes, 0);
    chunk.insert(chunk.end(), header.begin(), header.end());
    FinishChunk(kSCHl, chunk);
}

void StoreCountChunk(const AudioFormat& format, std::uint64_t dataChunks, std::vector<std::uint8_t>& chunk)
{
    const auto count = static_cast<std::uint32_t>(dataChunks);
    chunk.assign(ChunkHeader::kBytes + 4, 0);
    // StoreLE32 writes little-endian, so swapping first makes the stored bytes big-endian for a
    // big-endian stream.
    StoreLE32(chunk.data() + ChunkHeader::kBytes, format.BigEndianStream() ? ByteSwap32(count) : count);
    FinishChunk(kSCCl, chunk);
}

void FinishChunk(FourCC id, std::vector<std::uint8_t>& chunk)
{
    // The size written counts the header and the padding: a 21-byte chunk grows to 24 and stores
    // 24.
    while (chunk.size() % 4 != 0)
        chunk.push_back(0);
    ChunkHeader{id, static_cast<std::uint32_t>(chunk.size())}.Store(chunk.data());
}

} // namespace ea::encode

// AVI 1.0 writer. The header layout is fixed (the movie builder reads it at known offsets):
// "hdrl" at 12, the video "strl" at 88, the audio "strl" or the "movi" list at 212.
#include "writers/AviWriter.h"

#include "writers/OutputError.h"

#include "riff/Avi.h"
#include "riff/Wave.h"

#include <algorithm>
#include <array>

namespace spoolcat {

namespace {

namespace riff = ea::riff;

// Stream numbers, which name the data chunks: the video is stream 0, the audio stream 1.
constexpr unsigned kVideoStream = 0;
constexpr unsigned kAudioStream = 1;
// The video's codec as the stream header and the bitmap format name it.
constexpr ea::FourCC kVp6Handler = ea::MakeFourCC("vp60");
constexpr ea::FourCC kVp6Compression = ea::MakeFourCC("VP60");
constexpr std::uint16_t kBitmapBitCount = 24;
// Room reserved up front for the index; it grows past this when the movie really is longer.
constexpr std::int64_t kIndexReserveLimit = 1 << 16;

std::uint32_t U32(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::uint16_t U16(std::int32_t v) { return static_cast<std::uint16_t>(v); }

std::uint32_t PictureWidth(const VideoFormat& s) { return U32(s.FrameWidth - s.FrameLeft); }
std::uint32_t PictureHeight(const VideoFormat& s) { return U32(s.FrameHeight - s.FrameTop); }
std::uint32_t BlockAlign(const PcmFormat& s)
{
    return U32(s.BitsPerSample / 8) * U32(s.Channels);
}

std::uint32_t MicroSecPerFrame(const VideoFormat& s)
{
    if (s.FrameRate == 0)
        throw OutputError("the movie header gives a frame rate of 0");
    return static_cast<std::uint32_t>(std::int64_t{1000000} * s.FrameScale / s.FrameRate);
}

riff::MainHeader MainHeader(const VideoFormat& s, bool withAudio)
{
    riff::MainHeader h;
    h.MicroSecPerFrame = MicroSecPerFrame(s);
    h.Flags = riff::kAvifHasIndex;
    h.TotalFrames = U32(s.FrameCount);
    h.Streams = withAudio ? 2u : 1u;
    h.Width = PictureWidth(s);
    h.Height = PictureHeight(s);
    return h;
}

riff::StreamHeader VideoStreamHeader(const VideoFormat& s)
{
    riff::StreamHeader h;
    h.Type = riff::kVids;
    h.Handler = kVp6Handler;
    h.Scale = U32(s.FrameScale);
    h.Rate = U32(s.FrameRate);
    h.Length = U32(s.FrameCount);
    h.SuggestedBufferSize = U32(s.MaxFrameSize);
    h.FrameLeft = U16(s.FrameLeft);
    h.FrameTop = U16(s.FrameTop);
    h.FrameRight = U16(s.FrameWidth);
    h.FrameBottom = U16(s.FrameHeight);
    return h;
}

riff::BitmapInfoHeader BitmapFormat(const VideoFormat& s)
{
    riff::BitmapInfoHeader f;
    f.Width = static_cast<std::int32_t>(PictureWidth(s));
    f.Height = static_cast<std::int32_t>(PictureHeight(s));
    f.BitCount = kBitmapBitCount;
    f.Compression = kVp6Compression;
    f.SizeImage = PictureWidth(s) * PictureHeight(s) * (kBitmapBitCount / 8u);
    return f;
}

riff::StreamHeader AudioStreamHeader(const PcmFormat& s)
{
    riff::StreamHeader h;
    h.Type = riff::kAuds;
    h.Scale = BlockAlign(s);
    h.Rate = U32(s.SampleRate) * BlockAlign(s);
    h.Length = U32(s.SampleCount);
    h.Quality = riff::StreamHeader::kDefaultQuality;
    h.SampleSize = BlockAlign(s);
    return h;
}

// A movie header that cannot be written fails before the file exists.
const std::string& CheckedName(const std::string& fileName, const VideoFormat& video)
{
    MicroSecPerFrame(video);
    return fileName;
}

// A chunk whose payload is a header; returns where the payload stands.
template <class Header>
std::int64_t WriteHeaderChunk(File& file, FourCC id, const Header& header)
{
    const std::int64_t payloadAt = file.Position() + static_cast<std::int64_t>(riff::ChunkHead::kBytes);
    WriteChunk(file, id, riff::ToBytes(header));
    return payloadAt;
}

} // namespace

AviWriter::AviWriter(const std::string& fileName, const VideoFormat& video, const std::optional<PcmFormat>& audio,
                     std::int64_t indexRoom, std::int64_t limit)
    : Output(CheckedName(fileName, video)), OutputFile(Output.Stream()), OutputLimit(limit)
{
    // A failure on the way leaves no file: the temporary one goes with Output.
    OutputFile.SetWriteLimit(limit);
    RiffList.emplace();
    RiffList->StartRiff(OutputFile, riff::kAVI);
    WriteHeaderList(video, audio);
    MoviList.emplace(OutputFile, riff::kMovi);
    PrepareIndex(indexRoom);
    // Index offsets count from the "movi" list's type.
    MoviStart = static_cast<std::int32_t>(OutputFile.Position() - riff::ListHead::kTypeBytes);
}

void AviWriter::WriteHeaderList(const VideoFormat& video, const std::optional<PcmFormat>& audio)
{
    TRIFFList hdrl(OutputFile, riff::kHdrl);
    Main = MainHeader(video, audio.has_value());
    MainAt = WriteHeaderChunk(OutputFile, riff::kAvih, Main);

    TRIFFList videoList(OutputFile, riff::kStrl);
    Video = VideoStreamHeader(video);
    VideoAt = WriteHeaderChunk(OutputFile, riff::kStrh, Video);
    WriteChunk(OutputFile, riff::kStrf, riff::ToBytes(BitmapFormat(video)));
    videoList.Finish(OutputFile);
    VideoTag = riff::StreamChunkId(kVideoStream, riff::kCompressedVideo);

    if (audio) {
        TRIFFList audioList(OutputFile, riff::kStrl);
        Audio = AudioStreamHeader(*audio);
        AudioAt = WriteHeaderChunk(OutputFile, riff::kStrh, Audio);
        TRIFFChunk strf(OutputFile, riff::kStrf);
        WriteWaveFormat(OutputFile, *audio);
        strf.Finish(OutputFile);
        audioList.Finish(OutputFile);
        AudioBlockAlign = BlockAlign(*audio);
        AudioTag = riff::StreamChunkId(kAudioStream, riff::kAudioData);
    }
    hdrl.Finish(OutputFile);
}

// The headers said what the movie header and the audio header announced; they now say what the
// file holds: the frames written, and the samples per channel of the audio written.
void AviWriter::ReviseHeaders()
{
    const std::int64_t end = OutputFile.Position();
    Main.TotalFrames = FramesWritten;
    Video.Length = FramesWritten;
    OutputFile.Seek(MainAt);
    OutputFile.Write(riff::ToBytes(Main));
    OutputFile.Seek(VideoAt);
    OutputFile.Write(riff::ToBytes(Video));
    if (AudioTag != 0) {
        Audio.Length = AudioBlockAlign == 0 ? 0u : static_cast<std::uint32_t>(PcmBytesWritten / AudioBlockAlign);
        OutputFile.Seek(AudioAt);
        OutputFile.Write(riff::ToBytes(Audio));
    }
    OutputFile.Seek(end);
}

void AviWriter::PrepareIndex(std::int64_t room)
{
    if (room > 0) {
        IndexTable.emplace();
        IndexTable->reserve(static_cast<std::size_t>(std::min(room, kIndexReserveLimit)));
    }
}

// A chunk goes in only when it, and the index that will follow it, stay within the output limit;
// so a run stopped by the limit still leaves a complete file.
void AviWriter::EnsureRoomFor(std::size_t payloadSize) const
{
    const std::int64_t entries = IndexTable ? static_cast<std::int64_t>(IndexTable->size()) : 0;
    constexpr auto kHead = static_cast<std::int64_t>(riff::ChunkHead::kBytes);
    const std::int64_t chunk = kHead + static_cast<std::int64_t>(riff::PaddedSize(payloadSize));
    const std::int64_t index = kHead + (entries + 1) * static_cast<std::int64_t>(riff::IndexEntry::kBytes);
    if (OutputFile.Position() + chunk + index > OutputLimit)
        throw OutputError("cannot write '" + Output.Target() + "': the AVI would pass its size limit of " +
                          std::to_string(OutputLimit) + " bytes");
}

void AviWriter::AddChunk(FourCC id, std::uint32_t flags, std::span<const std::uint8_t> payload)
{
    EnsureRoomFor(payload.size());
    if (!IndexTable)
        IndexTable.emplace();
    IndexTable->push_back({id, flags, static_cast<std::uint32_t>(OutputFile.Position() - MoviStart),
                           static_cast<std::uint32_t>(payload.size())});
    WriteChunk(OutputFile, id, payload);
}

void AviWriter::WriteIndex()
{
    constexpr std::size_t kBatch = 1024;
    constexpr std::size_t kEntry = riff::IndexEntry::kBytes;
    std::array<std::uint8_t, kBatch * kEntry> bytes{};
    TRIFFChunk idx1(OutputFile, riff::kIdx1);
    const std::vector<AviIndexEntry>& table = *IndexTable;
    for (std::size_t first = 0; first < table.size(); first += kBatch) {
        const std::size_t count = std::min(kBatch, table.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            const AviIndexEntry& e = table[first + i];
            riff::IndexEntry{e.ChunkId, e.Flags, e.Offset, e.Size}.Store(
                std::span(bytes).subspan(i * kEntry).first<kEntry>());
        }
        OutputFile.Write(std::span(bytes).first(count * kEntry));
    }
    idx1.Finish(OutputFile);
}

void AviWriter::AddVideoFrame(std::span<const std::uint8_t> payload, bool key)
{
    AddChunk(VideoTag, key ? riff::kAviifKeyframe : 0u, payload);
    ++FramesWritten;
}

void AviWriter::AddAudioChunk(std::span<const std::uint8_t> pcm)
{
    AddChunk(AudioTag, riff::kAviifKeyframe, pcm);
    PcmBytesWritten += pcm.size();
}

void AviWriter::Flush()
{
    OutputFile.Flush();
}

void AviWriter::Finish()
{
    if (MoviList) {
        MoviList->Finish(OutputFile);
        MoviList.reset();
    }
    if (IndexTable) {
        WriteIndex();
        IndexTable.reset();
    }
    ReviseHeaders();
    if (RiffList) {
        RiffList->Finish(OutputFile);
        RiffList.reset();
    }
    Output.Commit();
}

void AviWriter::Abandon() noexcept
{
    if (FramesWritten == 0 && PcmBytesWritten == 0)
        return;
    try {
        Finish();
    } catch (...) {
        // It cannot be finished: the temporary file goes with Output.
    }
}

} // namespace spoolcat

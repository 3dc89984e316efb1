// AVI 1.0 writer. The header layout is fixed (the movie builder reads it at known offsets):
// "hdrl" at 12, the video "strl" at 88, the audio "strl" or the "movi" list at 212.
#include "writers/AviWriter.h"

#include "RunError.h"
#include "driver/AVISaver.h"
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

std::uint32_t PictureWidth(const TAVISaver& s) { return U32(s.FrameWidth - s.FrameLeft); }
std::uint32_t PictureHeight(const TAVISaver& s) { return U32(s.FrameHeight - s.FrameTop); }
std::uint32_t BlockAlign(const TAVISaver& s)
{
    return U32(s.BitsPerSample / 8) * U32(s.Channels);
}

std::uint32_t MicroSecPerFrame(const TAVISaver& s)
{
    if (s.FrameRate == 0)
        throw RunError("the movie header gives a frame rate of 0");
    return static_cast<std::uint32_t>(std::int64_t{1000000} * s.FrameScale / s.FrameRate);
}

riff::MainHeader MainHeader(const TAVISaver& s)
{
    riff::MainHeader h;
    h.MicroSecPerFrame = MicroSecPerFrame(s);
    h.Flags = riff::kAvifHasIndex;
    h.TotalFrames = U32(s.FrameCount);
    h.Streams = s.AudioSupported ? 2u : 1u;
    h.Width = PictureWidth(s);
    h.Height = PictureHeight(s);
    return h;
}

riff::StreamHeader VideoStreamHeader(const TAVISaver& s)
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

riff::BitmapInfoHeader VideoFormat(const TAVISaver& s)
{
    riff::BitmapInfoHeader f;
    f.Width = static_cast<std::int32_t>(PictureWidth(s));
    f.Height = static_cast<std::int32_t>(PictureHeight(s));
    f.BitCount = kBitmapBitCount;
    f.Compression = kVp6Compression;
    f.SizeImage = PictureWidth(s) * PictureHeight(s) * (kBitmapBitCount / 8u);
    return f;
}

riff::StreamHeader AudioStreamHeader(const TAVISaver& s)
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

void WriteVideoStreamList(TAVISaver& s)
{
    TRIFFList strl(s.OutputFile, riff::kStrl);
    WriteChunk(s.OutputFile, riff::kStrh, riff::ToBytes(VideoStreamHeader(s)));
    WriteChunk(s.OutputFile, riff::kStrf, riff::ToBytes(VideoFormat(s)));
    strl.Finish(s.OutputFile);
}

void WriteAudioStreamList(TAVISaver& s)
{
    TRIFFList strl(s.OutputFile, riff::kStrl);
    WriteChunk(s.OutputFile, riff::kStrh, riff::ToBytes(AudioStreamHeader(s)));
    TRIFFChunk strf(s.OutputFile, riff::kStrf);
    WriteWaveFormat(s);
    strf.Finish(s.OutputFile);
    strl.Finish(s.OutputFile);
}

void WriteHeaderList(TAVISaver& s)
{
    TRIFFList hdrl(s.OutputFile, riff::kHdrl);
    WriteChunk(s.OutputFile, riff::kAvih, riff::ToBytes(MainHeader(s)));
    WriteVideoStreamList(s);
    s.VideoTag = riff::StreamChunkId(kVideoStream, riff::kCompressedVideo);
    if (s.AudioSupported) {
        WriteAudioStreamList(s);
        s.AudioTag = riff::StreamChunkId(kAudioStream, riff::kAudioData);
    }
    hdrl.Finish(s.OutputFile);
}

void PrepareIndex(TAVISaver& s)
{
    const std::int64_t room = std::int64_t{s.FrameCount} + s.AudioChunkCount;
    if (room > 0) {
        s.IndexTable.emplace();
        s.IndexTable->reserve(static_cast<std::size_t>(std::min(room, kIndexReserveLimit)));
    }
}

// A chunk goes in only when it, and the index that will follow it, stay within the output limit;
// so a run stopped by the limit still leaves a complete file.
void EnsureRoomFor(const TAVISaver& s, std::size_t payloadSize)
{
    const std::int64_t entries = s.IndexTable ? static_cast<std::int64_t>(s.IndexTable->size()) : 0;
    constexpr auto kHead = static_cast<std::int64_t>(riff::ChunkHead::kBytes);
    const std::int64_t chunk = kHead + static_cast<std::int64_t>(riff::PaddedSize(payloadSize));
    const std::int64_t index = kHead + (entries + 1) * static_cast<std::int64_t>(riff::IndexEntry::kBytes);
    if (s.OutputFile.Position() + chunk + index > s.OutputLimit)
        throw RunError("cannot write '" + s.OutputFile.Name() + "': the AVI would pass its size limit of " +
                       std::to_string(s.OutputLimit) + " bytes");
}

void AddChunk(TAVISaver& s, FourCC id, std::uint32_t flags, std::span<const std::uint8_t> payload)
{
    EnsureRoomFor(s, payload.size());
    if (!s.IndexTable)
        s.IndexTable.emplace();
    s.IndexTable->push_back({id, flags, static_cast<std::uint32_t>(s.OutputFile.Position() - s.MoviStart),
                             static_cast<std::uint32_t>(payload.size())});
    WriteChunk(s.OutputFile, id, payload);
}

void WriteIndex(TAVISaver& s)
{
    constexpr std::size_t kBatch = 1024;
    constexpr std::size_t kEntry = riff::IndexEntry::kBytes;
    std::array<std::uint8_t, kBatch * kEntry> bytes{};
    TRIFFChunk idx1(s.OutputFile, riff::kIdx1);
    const std::vector<AviIndexEntry>& table = *s.IndexTable;
    for (std::size_t first = 0; first < table.size(); first += kBatch) {
        const std::size_t count = std::min(kBatch, table.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            const AviIndexEntry& e = table[first + i];
            riff::IndexEntry{e.ChunkId, e.Flags, e.Offset, e.Size}.Store(
                std::span(bytes).subspan(i * kEntry).first<kEntry>());
        }
        s.OutputFile.Write(std::span(bytes).first(count * kEntry));
    }
    idx1.Finish(s.OutputFile);
}

} // namespace

void OpenAvi(TAVISaver& s)
{
    s.FrameCount = std::max(s.FrameCount, 0);
    s.AudioChunkCount = std::max(s.AudioChunkCount, 0);
    MicroSecPerFrame(s); // a movie header that cannot be written fails before the file exists
    s.OutputFile = File::Create(s.BaseName + ".avi");
    s.OutputFile.SetWriteLimit(s.OutputLimit);
    s.OutputsOpen = true;
    s.AviOutput = true;
    s.RiffList.emplace();
    s.RiffList->StartRiff(s.OutputFile, riff::kAVI);
    WriteHeaderList(s);
    s.MoviList.emplace(s.OutputFile, riff::kMovi);
    PrepareIndex(s);
    // Index offsets count from the "movi" list's type.
    s.MoviStart = static_cast<std::int32_t>(s.OutputFile.Position() - riff::ListHead::kTypeBytes);
}

void AddVideoFrame(TAVISaver& s, std::span<const std::uint8_t> payload, bool key)
{
    AddChunk(s, s.VideoTag, key ? riff::kAviifKeyframe : 0u, payload);
}

void AddAudioChunk(TAVISaver& s)
{
    AddChunk(s, s.AudioTag, riff::kAviifKeyframe, PcmBytes(s));
}

void WriteWaveFormat(TAVISaver& s)
{
    riff::WaveFormat f;
    f.Channels = U16(s.Channels);
    f.SamplesPerSec = U32(s.SampleRate);
    f.BlockAlign = U16((s.BitsPerSample >> 3) * s.Channels);
    f.AvgBytesPerSec = f.BlockAlign * U32(s.SampleRate);
    f.BitsPerSample = U16(s.BitsPerSample);
    s.OutputFile.Write(riff::ToBytes(f));
}

void FinishFile(TAVISaver& s)
{
    if (!s.OutputsOpen)
        return;
    if (s.DataChunk) {
        s.DataChunk->Finish(s.OutputFile);
        s.DataChunk.reset();
    }
    if (s.MoviList) {
        s.MoviList->Finish(s.OutputFile);
        s.MoviList.reset();
    }
    if (s.IndexTable) {
        WriteIndex(s);
        s.IndexTable.reset();
    }
    if (s.RiffList) {
        s.RiffList->Finish(s.OutputFile);
        s.RiffList.reset();
    }
    s.OutputFile.Close();
}

void AbandonFile(TAVISaver& s) noexcept
{
    if (!s.OutputsOpen || !s.OutputFile.IsOpen())
        return;
    try {
        FinishFile(s);
        return;
    } catch (...) {
    }
    // Finishing stopped half way (a full disk): at least make the outer size match the file.
    try {
        if (s.RiffList)
            s.RiffList->Finish(s.OutputFile);
    } catch (...) {
    }
    s.OutputFile = File();
}

} // namespace spoolcat

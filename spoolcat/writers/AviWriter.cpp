// AVI 1.0 writer. The header layout is fixed (the movie builder reads it at known offsets):
// "hdrl" at 12, the video "strl" at 88, the audio "strl" or the "movi" list at 212.
#include "writers/AviWriter.h"

#include "RunError.h"
#include "driver/AVISaver.h"

#include <algorithm>
#include <array>

namespace spoolcat {

namespace {

using ea::MakeFourCC;
using ea::StoreLE16;
using ea::StoreLE32;
using Header56 = std::array<std::uint8_t, 56>;

constexpr std::uint32_t kAvifHasIndex = 16;
constexpr std::uint32_t kAviifKeyframe = 16;
constexpr std::size_t kIndexEntryBytes = 16;
// Room reserved up front for the index; it grows past this when the movie really is longer.
constexpr std::int64_t kIndexReserveLimit = 1 << 16;

void Put32(Header56& h, std::size_t at, std::uint32_t v) { StoreLE32(h.data() + at, v); }
void Put32(Header56& h, std::size_t at, std::int32_t v) { Put32(h, at, static_cast<std::uint32_t>(v)); }
void Put16(Header56& h, std::size_t at, std::int32_t v)
{
    StoreLE16(h.data() + at, static_cast<std::uint16_t>(v));
}

std::uint32_t PictureWidth(const TAVISaver& s) { return static_cast<std::uint32_t>(s.FrameWidth - s.FrameLeft); }
std::uint32_t PictureHeight(const TAVISaver& s) { return static_cast<std::uint32_t>(s.FrameHeight - s.FrameTop); }
std::uint32_t BlockAlign(const TAVISaver& s)
{
    return static_cast<std::uint32_t>(s.BitsPerSample / 8) * static_cast<std::uint32_t>(s.Channels);
}

std::uint32_t MicroSecPerFrame(const TAVISaver& s)
{
    if (s.FrameRate == 0)
        throw RunError("the movie header gives a frame rate of 0");
    return static_cast<std::uint32_t>(std::int64_t{1000000} * s.FrameScale / s.FrameRate);
}

Header56 MainHeader(const TAVISaver& s)
{
    Header56 h{};
    Put32(h, 0, MicroSecPerFrame(s));
    Put32(h, 12, kAvifHasIndex);
    Put32(h, 16, s.FrameCount);
    Put32(h, 24, s.AudioSupported ? 2u : 1u);
    Put32(h, 32, PictureWidth(s));
    Put32(h, 36, PictureHeight(s));
    return h;
}

Header56 VideoStreamHeader(const TAVISaver& s)
{
    Header56 h{};
    Put32(h, 0, MakeFourCC("vids"));
    Put32(h, 4, MakeFourCC("vp60"));
    Put32(h, 20, s.FrameScale);
    Put32(h, 24, s.FrameRate);
    Put32(h, 32, s.FrameCount);
    Put32(h, 36, s.MaxFrameSize);
    Put16(h, 48, s.FrameLeft);
    Put16(h, 50, s.FrameTop);
    Put16(h, 52, s.FrameWidth);
    Put16(h, 54, s.FrameHeight);
    return h;
}

std::array<std::uint8_t, 40> VideoFormat(const TAVISaver& s)
{
    std::array<std::uint8_t, 40> f{};
    StoreLE32(f.data(), 40);
    StoreLE32(f.data() + 4, PictureWidth(s));
    StoreLE32(f.data() + 8, PictureHeight(s));
    StoreLE16(f.data() + 12, 1);
    StoreLE16(f.data() + 14, 24);
    StoreLE32(f.data() + 16, MakeFourCC("VP60"));
    StoreLE32(f.data() + 20, PictureWidth(s) * PictureHeight(s) * 3u);
    return f;
}

Header56 AudioStreamHeader(const TAVISaver& s)
{
    Header56 h{};
    Put32(h, 0, MakeFourCC("auds"));
    Put32(h, 20, BlockAlign(s));
    Put32(h, 24, static_cast<std::uint32_t>(s.SampleRate) * BlockAlign(s));
    Put32(h, 32, s.SampleCount);
    Put32(h, 40, 0xFFFFFFFFu);
    Put32(h, 44, BlockAlign(s));
    return h;
}

void WriteStreamList(TAVISaver& s, const Header56& header, std::span<const std::uint8_t> format)
{
    TRIFFList strl(s.OutputFile, MakeFourCC("strl"));
    WriteChunk(s.OutputFile, MakeFourCC("strh"), header);
    WriteChunk(s.OutputFile, MakeFourCC("strf"), format);
    strl.Finish(s.OutputFile);
}

void WriteHeaderList(TAVISaver& s)
{
    TRIFFList hdrl(s.OutputFile, MakeFourCC("hdrl"));
    WriteChunk(s.OutputFile, MakeFourCC("avih"), MainHeader(s));
    WriteStreamList(s, VideoStreamHeader(s), VideoFormat(s));
    s.VideoTag = MakeFourCC("00dc");
    if (s.AudioSupported) {
        TRIFFList strl(s.OutputFile, MakeFourCC("strl"));
        WriteChunk(s.OutputFile, MakeFourCC("strh"), AudioStreamHeader(s));
        TRIFFChunk strf(s.OutputFile, MakeFourCC("strf"));
        WriteWaveFormat(s);
        strf.Finish(s.OutputFile);
        strl.Finish(s.OutputFile);
        s.AudioTag = MakeFourCC("01wb");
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
    const std::int64_t chunk = 8 + static_cast<std::int64_t>(payloadSize) + static_cast<std::int64_t>(payloadSize & 1);
    const std::int64_t index = 8 + (entries + 1) * static_cast<std::int64_t>(kIndexEntryBytes);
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
    std::array<std::uint8_t, kBatch * kIndexEntryBytes> bytes{};
    TRIFFChunk idx1(s.OutputFile, MakeFourCC("idx1"));
    const std::vector<AviIndexEntry>& table = *s.IndexTable;
    for (std::size_t first = 0; first < table.size(); first += kBatch) {
        const std::size_t count = std::min(kBatch, table.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            const AviIndexEntry& e = table[first + i];
            std::uint8_t* p = bytes.data() + i * kIndexEntryBytes;
            StoreLE32(p, e.ChunkId);
            StoreLE32(p + 4, e.Flags);
            StoreLE32(p + 8, e.Offset);
            StoreLE32(p + 12, e.Size);
        }
        s.OutputFile.Write(std::span(bytes).first(count * kIndexEntryBytes));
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
    s.RiffList->StartRiff(s.OutputFile, MakeFourCC("AVI "));
    WriteHeaderList(s);
    s.MoviList.emplace(s.OutputFile, MakeFourCC("movi"));
    PrepareIndex(s);
    s.MoviStart = static_cast<std::int32_t>(s.OutputFile.Position() - 4);
}

void AddVideoFrame(TAVISaver& s, std::span<const std::uint8_t> payload, bool key)
{
    AddChunk(s, s.VideoTag, key ? kAviifKeyframe : 0u, payload);
}

void AddAudioChunk(TAVISaver& s)
{
    AddChunk(s, s.AudioTag, kAviifKeyframe, PcmBytes(s));
}

void WriteWaveFormat(TAVISaver& s)
{
    const auto channels = static_cast<std::uint16_t>(s.Channels);
    const auto bits = static_cast<std::uint16_t>(s.BitsPerSample);
    const auto blockAlign = static_cast<std::uint16_t>((s.BitsPerSample >> 3) * s.Channels);
    std::array<std::uint8_t, 18> f{};
    StoreLE16(f.data(), 1);
    StoreLE16(f.data() + 2, channels);
    StoreLE32(f.data() + 4, static_cast<std::uint32_t>(s.SampleRate));
    StoreLE32(f.data() + 8, blockAlign * static_cast<std::uint32_t>(s.SampleRate));
    StoreLE16(f.data() + 12, blockAlign);
    StoreLE16(f.data() + 14, bits);
    s.OutputFile.Write(f);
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

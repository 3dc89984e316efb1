// The AVI vocabulary: chunk ids, flags and the fixed layouts of the headers and indexes, each with
// Load and Store, so that the AVI writer, the AVI reader and the tests share one description.
#pragma once

#include "riff/Chunk.h"

#include <cstdint>
#include <span>

namespace ea::riff {

// Form and list types.
inline constexpr FourCC kAVI = MakeFourCC("AVI ");  // form type of an AVI file (its first RIFF part)
inline constexpr FourCC kAVIX = MakeFourCC("AVIX"); // form type of the OpenDML parts after the first
inline constexpr FourCC kHdrl = MakeFourCC("hdrl"); // header list: main header, stream lists
inline constexpr FourCC kStrl = MakeFourCC("strl"); // one stream's header list
inline constexpr FourCC kOdml = MakeFourCC("odml"); // the OpenDML header list inside "hdrl"
inline constexpr FourCC kMovi = MakeFourCC("movi"); // the list of stream data chunks
inline constexpr FourCC kRec = MakeFourCC("rec ");  // a group of data chunks inside "movi"

// Chunk ids.
inline constexpr FourCC kAvih = MakeFourCC("avih"); // main header (MainHeader)
inline constexpr FourCC kStrh = MakeFourCC("strh"); // stream header (StreamHeader)
inline constexpr FourCC kStrf = MakeFourCC("strf"); // stream format (BitmapInfoHeader, WaveFormat)
inline constexpr FourCC kIndx = MakeFourCC("indx"); // a stream's OpenDML index, in its "strl"
inline constexpr FourCC kDmlh = MakeFourCC("dmlh"); // OpenDML header (ExtendedHeader)
inline constexpr FourCC kIdx1 = MakeFourCC("idx1"); // the index of the "movi" chunks (IndexEntry)

// Stream header types.
inline constexpr FourCC kVids = MakeFourCC("vids");
inline constexpr FourCC kAuds = MakeFourCC("auds");

// Data chunk ids are the stream's number in two decimal digits and a kind: "00dc", "01wb".
inline constexpr char kCompressedVideo[] = "dc";
inline constexpr char kAudioData[] = "wb";
// The stream's OpenDML standard indexes are "ix" and its number: "ix00".
constexpr FourCC StreamChunkId(unsigned stream, const char (&kind)[3]) noexcept
{
    return MakeFourCC(static_cast<char>('0' + stream / 10 % 10), static_cast<char>('0' + stream % 10), kind[0],
                      kind[1]);
}
constexpr FourCC StandardIndexId(unsigned stream) noexcept
{
    return MakeFourCC('i', 'x', static_cast<char>('0' + stream / 10 % 10), static_cast<char>('0' + stream % 10));
}
inline constexpr unsigned kMaxStreamNumber = 99;

// MainHeader::Flags.
inline constexpr std::uint32_t kAvifHasIndex = 0x10;       // AVIF_HASINDEX: the file has "idx1"
inline constexpr std::uint32_t kAvifMustUseIndex = 0x20;   // AVIF_MUSTUSEINDEX
inline constexpr std::uint32_t kAvifIsInterleaved = 0x100; // AVIF_ISINTERLEAVED

// IndexEntry::Flags.
inline constexpr std::uint32_t kAviifList = 0x01;     // AVIIF_LIST: the entry is a "LIST" chunk
inline constexpr std::uint32_t kAviifKeyframe = 0x10; // AVIIF_KEYFRAME
inline constexpr std::uint32_t kAviifNoTime = 0x100;  // AVIIF_NO_TIME

// "avih": the main header.
struct MainHeader {
    std::uint32_t MicroSecPerFrame = 0;
    std::uint32_t MaxBytesPerSec = 0;
    std::uint32_t PaddingGranularity = 0;
    std::uint32_t Flags = 0;
    std::uint32_t TotalFrames = 0;
    std::uint32_t InitialFrames = 0;
    std::uint32_t Streams = 0;
    std::uint32_t SuggestedBufferSize = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Reserved[4] = {};

    static constexpr std::size_t kBytes = 56;
    constexpr bool operator==(const MainHeader&) const noexcept = default;

    static constexpr MainHeader Load(std::span<const std::uint8_t, kBytes> b) noexcept
    {
        FieldReader r(b);
        MainHeader h;
        h.MicroSecPerFrame = r.U32();
        h.MaxBytesPerSec = r.U32();
        h.PaddingGranularity = r.U32();
        h.Flags = r.U32();
        h.TotalFrames = r.U32();
        h.InitialFrames = r.U32();
        h.Streams = r.U32();
        h.SuggestedBufferSize = r.U32();
        h.Width = r.U32();
        h.Height = r.U32();
        for (std::uint32_t& v : h.Reserved)
            v = r.U32();
        return h;
    }
    constexpr void Store(std::span<std::uint8_t, kBytes> b) const noexcept
    {
        FieldWriter w(b);
        w.U32(MicroSecPerFrame).U32(MaxBytesPerSec).U32(PaddingGranularity).U32(Flags).U32(TotalFrames);
        w.U32(InitialFrames).U32(Streams).U32(SuggestedBufferSize).U32(Width).U32(Height);
        for (std::uint32_t v : Reserved)
            w.U32(v);
    }
};

// "strh": a stream header. The frame rectangle's edges are 16 bits each, read unsigned.
struct StreamHeader {
    FourCC Type = 0;    // kVids, kAuds
    FourCC Handler = 0; // the codec's code ("vp60"), 0 for PCM audio
    std::uint32_t Flags = 0;
    std::uint16_t Priority = 0;
    std::uint16_t Language = 0;
    std::uint32_t InitialFrames = 0;
    std::uint32_t Scale = 0; // Rate / Scale units per second: frames, or audio blocks
    std::uint32_t Rate = 0;
    std::uint32_t Start = 0;
    std::uint32_t Length = 0; // in those units
    std::uint32_t SuggestedBufferSize = 0;
    std::uint32_t Quality = 0;
    std::uint32_t SampleSize = 0;
    std::uint16_t FrameLeft = 0;
    std::uint16_t FrameTop = 0;
    std::uint16_t FrameRight = 0;
    std::uint16_t FrameBottom = 0;

    static constexpr std::size_t kBytes = 56;
    constexpr bool operator==(const StreamHeader&) const noexcept = default;
    static constexpr std::uint32_t kDefaultQuality = 0xFFFFFFFF;

    static constexpr StreamHeader Load(std::span<const std::uint8_t, kBytes> b) noexcept
    {
        FieldReader r(b);
        StreamHeader h;
        h.Type = r.U32();
        h.Handler = r.U32();
        h.Flags = r.U32();
        h.Priority = r.U16();
        h.Language = r.U16();
        h.InitialFrames = r.U32();
        h.Scale = r.U32();
        h.Rate = r.U32();
        h.Start = r.U32();
        h.Length = r.U32();
        h.SuggestedBufferSize = r.U32();
        h.Quality = r.U32();
        h.SampleSize = r.U32();
        h.FrameLeft = r.U16();
        h.FrameTop = r.U16();
        h.FrameRight = r.U16();
        h.FrameBottom = r.U16();
        return h;
    }
    constexpr void Store(std::span<std::uint8_t, kBytes> b) const noexcept
    {
        FieldWriter w(b);
        w.U32(Type).U32(Handler).U32(Flags).U16(Priority).U16(Language).U32(InitialFrames);
        w.U32(Scale).U32(Rate).U32(Start).U32(Length).U32(SuggestedBufferSize).U32(Quality).U32(SampleSize);
        w.U16(FrameLeft).U16(FrameTop).U16(FrameRight).U16(FrameBottom);
    }
};

// "strf" of a video stream: BITMAPINFOHEADER.
struct BitmapInfoHeader {
    std::uint32_t Size = kBytes;
    std::int32_t Width = 0;
    std::int32_t Height = 0; // positive: rows bottom-up
    std::uint16_t Planes = 1;
    std::uint16_t BitCount = 0;
    FourCC Compression = 0;
    std::uint32_t SizeImage = 0;
    std::int32_t XPelsPerMeter = 0;
    std::int32_t YPelsPerMeter = 0;
    std::uint32_t ClrUsed = 0;
    std::uint32_t ClrImportant = 0;

    static constexpr std::size_t kBytes = 40;
    constexpr bool operator==(const BitmapInfoHeader&) const noexcept = default;

    static constexpr BitmapInfoHeader Load(std::span<const std::uint8_t, kBytes> b) noexcept
    {
        FieldReader r(b);
        BitmapInfoHeader h;
        h.Size = r.U32();
        h.Width = r.I32();
        h.Height = r.I32();
        h.Planes = r.U16();
        h.BitCount = r.U16();
        h.Compression = r.U32();
        h.SizeImage = r.U32();
        h.XPelsPerMeter = r.I32();
        h.YPelsPerMeter = r.I32();
        h.ClrUsed = r.U32();
        h.ClrImportant = r.U32();
        return h;
    }
    constexpr void Store(std::span<std::uint8_t, kBytes> b) const noexcept
    {
        FieldWriter w(b);
        w.U32(Size).I32(Width).I32(Height).U16(Planes).U16(BitCount).U32(Compression).U32(SizeImage);
        w.I32(XPelsPerMeter).I32(YPelsPerMeter).U32(ClrUsed).U32(ClrImportant);
    }
};

// One "idx1" entry. Offset counts from the "movi" list's type; Size is the unpadded payload.
struct IndexEntry {
    FourCC ChunkId = 0;
    std::uint32_t Flags = 0; // kAviifKeyframe, kAviifList, ...
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;

    static constexpr std::size_t kBytes = 16;
    constexpr bool operator==(const IndexEntry&) const noexcept = default;

    static constexpr IndexEntry Load(std::span<const std::uint8_t, kBytes> b) noexcept
    {
        FieldReader r(b);
        IndexEntry e;
        e.ChunkId = r.U32();
        e.Flags = r.U32();
        e.Offset = r.U32();
        e.Size = r.U32();
        return e;
    }
    constexpr void Store(std::span<std::uint8_t, kBytes> b) const noexcept
    {
        FieldWriter(b).U32(ChunkId).U32(Flags).U32(Offset).U32(Size);
    }

    constexpr bool IsKeyFrame() const noexcept { return (Flags & kAviifKeyframe) != 0; }
};

// "dmlh": the OpenDML header. Only its first field is defined; writers pad the chunk with zeros
// to kChunkBytes.
struct ExtendedHeader {
    std::uint32_t TotalFrames = 0; // of every RIFF part; 0 where a writer left it unfilled

    static constexpr std::size_t kBytes = 4;
    constexpr bool operator==(const ExtendedHeader&) const noexcept = default;
    static constexpr std::size_t kChunkBytes = 248;

    static constexpr ExtendedHeader Load(std::span<const std::uint8_t, kBytes> b) noexcept
    {
        return {FieldReader(b).U32()};
    }
    constexpr void Store(std::span<std::uint8_t, kBytes> b) const noexcept { FieldWriter(b).U32(TotalFrames); }
};

// IndexHeader::Type.
inline constexpr std::uint8_t kAviIndexOfIndexes = 0x00; // a super index: entries point to standard indexes
inline constexpr std::uint8_t kAviIndexOfChunks = 0x01;  // a standard index: entries point to data chunks

// The head of an OpenDML index, a super index ("indx") or a standard index ("ixNN"); its entries
// follow it. A super index holds three reserved words where a standard index holds BaseOffset
// and one reserved word; both are zero in a super index.
struct IndexHeader {
    std::uint16_t LongsPerEntry = 0; // SuperIndexEntry::kLongs or StandardIndexEntry::kLongs
    std::uint8_t SubType = 0;
    std::uint8_t Type = 0;         // kAviIndexOfIndexes, kAviIndexOfChunks
    std::uint32_t EntriesInUse = 0;
    FourCC ChunkId = 0;            // the chunks indexed: "00dc"
    std::uint64_t BaseOffset = 0;  // standard index: what its entries' offsets count from
    std::uint32_t Reserved = 0;

    static constexpr std::size_t kBytes = 24;
    constexpr bool operator==(const IndexHeader&) const noexcept = default;

    static constexpr IndexHeader Load(std::span<const std::uint8_t, kBytes> b) noexcept
    {
        FieldReader r(b);
        IndexHeader h;
        h.LongsPerEntry = r.U16();
        h.SubType = r.U8();
        h.Type = r.U8();
        h.EntriesInUse = r.U32();
        h.ChunkId = r.U32();
        h.BaseOffset = r.U64();
        h.Reserved = r.U32();
        return h;
    }
    constexpr void Store(std::span<std::uint8_t, kBytes> b) const noexcept
    {
        FieldWriter(b).U16(LongsPerEntry).U8(SubType).U8(Type).U32(EntriesInUse).U32(ChunkId).U64(BaseOffset).U32(Reserved);
    }
};

// An entry of a super index: where a standard index chunk starts (its head), its size with that
// head, and the stream time it covers.
struct SuperIndexEntry {
    std::uint64_t Offset = 0;
    std::uint32_t Size = 0;
    std::uint32_t Duration = 0;

    static constexpr std::size_t kBytes = 16;
    constexpr bool operator==(const SuperIndexEntry&) const noexcept = default;
    static constexpr std::uint16_t kLongs = 4;

    static constexpr SuperIndexEntry Load(std::span<const std::uint8_t, kBytes> b) noexcept
    {
        FieldReader r(b);
        SuperIndexEntry e;
        e.Offset = r.U64();
        e.Size = r.U32();
        e.Duration = r.U32();
        return e;
    }
    constexpr void Store(std::span<std::uint8_t, kBytes> b) const noexcept
    {
        FieldWriter(b).U64(Offset).U32(Size).U32(Duration);
    }
};

// An entry of a standard index: the chunk's payload at BaseOffset + Offset, its size, and in the
// size's top bit the mark of a frame that is no key frame.
struct StandardIndexEntry {
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0; // with kDeltaFrameBit

    static constexpr std::size_t kBytes = 8;
    constexpr bool operator==(const StandardIndexEntry&) const noexcept = default;
    static constexpr std::uint16_t kLongs = 2;
    static constexpr std::uint32_t kDeltaFrameBit = 0x80000000;

    static constexpr StandardIndexEntry Load(std::span<const std::uint8_t, kBytes> b) noexcept
    {
        FieldReader r(b);
        StandardIndexEntry e;
        e.Offset = r.U32();
        e.Size = r.U32();
        return e;
    }
    constexpr void Store(std::span<std::uint8_t, kBytes> b) const noexcept { FieldWriter(b).U32(Offset).U32(Size); }

    constexpr bool IsKeyFrame() const noexcept { return (Size & kDeltaFrameBit) == 0; }
    constexpr std::uint32_t PayloadSize() const noexcept { return Size & ~kDeltaFrameBit; }
};

} // namespace ea::riff

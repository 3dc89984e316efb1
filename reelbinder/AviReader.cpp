// Reading an AVI file as a RIFF tree: header list, "movi" list and "idx1" index.
#include "AviReader.h"

#include "MovieMux.h"

#include <algorithm>
#include <array>
#include <string>

namespace moviemux {

namespace {

using ea::MakeFourCC;

inline constexpr ea::FourCC kRIFF = MakeFourCC("RIFF"); // the file's outer chunk
inline constexpr ea::FourCC kAVI = MakeFourCC("AVI ");  // its form type
inline constexpr ea::FourCC kLIST = MakeFourCC("LIST"); // a chunk holding a list type and chunks
inline constexpr ea::FourCC kHdrl = MakeFourCC("hdrl"); // header list: main header, stream lists
inline constexpr ea::FourCC kStrl = MakeFourCC("strl"); // one stream's header list
inline constexpr ea::FourCC kStrh = MakeFourCC("strh"); // stream header
inline constexpr ea::FourCC kVids = MakeFourCC("vids"); // stream header type of a video stream
inline constexpr ea::FourCC kMovi = MakeFourCC("movi"); // the list of stream data chunks
inline constexpr ea::FourCC kRec = MakeFourCC("rec ");  // a group of data chunks inside "movi"
inline constexpr ea::FourCC kIdx1 = MakeFourCC("idx1"); // the index of the "movi" chunks

constexpr std::uint32_t kIndexKeyFrame = 0x10; // AVIIF_KEYFRAME in an index entry's flags
constexpr std::uint32_t kStreamHeaderBytes = 56;
constexpr std::uint64_t kIndexEntryBytes = 16;

struct RiffChunk {
    ea::FourCC Id = 0;
    std::uint32_t Size = 0;
    std::uint64_t Data = 0; // position of the first payload byte

    std::uint64_t End() const noexcept { return Data + Size; }
    // Where the next chunk starts: payloads are padded to an even length.
    std::uint64_t Next() const noexcept { return End() + (Size & 1u); }
};

// The chunk head at position inside a list that ends at end; nothing when no head fits there.
std::optional<RiffChunk> ReadChunkAt(InputFile& avi, std::uint64_t position, std::uint64_t end)
{
    if (position >= end || end - position < ea::ChunkHeader::kBytes)
        return std::nullopt;
    std::array<std::uint8_t, ea::ChunkHeader::kBytes> head{};
    avi.ReadAt(position, head);
    const ea::ChunkHeader h = ea::ChunkHeader::Load(head.data());
    return RiffChunk{h.id, h.size, position + ea::ChunkHeader::kBytes};
}

// The list type of a "LIST" chunk, 0 for any other chunk.
ea::FourCC ListType(InputFile& avi, const RiffChunk& chunk)
{
    if (chunk.Id != kLIST || chunk.Size < 4 || chunk.Data + 4 > avi.Size())
        return 0;
    std::array<std::uint8_t, 4> type{};
    avi.ReadAt(chunk.Data, type);
    return ea::LoadFourCC(type.data());
}

// Where the "AVI " form ends (cut to the file), or nothing when the file is no AVI.
std::optional<std::uint64_t> RiffEnd(InputFile& avi)
{
    if (avi.Size() < 12)
        return std::nullopt;
    std::array<std::uint8_t, 12> head{};
    avi.ReadAt(0, head);
    if (ea::LoadFourCC(head.data()) != kRIFF || ea::LoadFourCC(head.data() + 8) != kAVI)
        return std::nullopt;
    return std::min<std::uint64_t>(8 + std::uint64_t{ea::LoadLE32(head.data() + 4)}, avi.Size());
}

// The first chunk with the id among the list's chunks.
std::optional<RiffChunk> FindChunk(InputFile& avi, const RiffChunk& list, ea::FourCC id)
{
    for (auto c = ReadChunkAt(avi, list.Data + 4, list.End()); c; c = ReadChunkAt(avi, c->Next(), list.End())) {
        if (c->End() > list.End())
            return std::nullopt;
        if (c->Id == id)
            return c;
    }
    return std::nullopt;
}

std::optional<AviVideoStream> LoadVideoStreamHeader(InputFile& avi, const RiffChunk& strh, unsigned stream)
{
    if (strh.Size < kStreamHeaderBytes || stream > 99)
        return std::nullopt;
    std::array<std::uint8_t, kStreamHeaderBytes> h{};
    avi.ReadAt(strh.Data, h);
    AviVideoStream video;
    video.Header.CodecTag = ea::LoadFourCC(h.data() + 4);
    video.Header.FrameScale = ea::LoadLE32(h.data() + 20);
    video.Header.FrameRate = ea::LoadLE32(h.data() + 24);
    video.Header.FrameCount = ea::LoadLE32(h.data() + 32);
    video.Header.MaxFrameSize = ea::LoadLE32(h.data() + 36);
    video.Header.FrameWidth = ea::LoadLE16(h.data() + 52);  // right edge of rcFrame
    video.Header.FrameHeight = ea::LoadLE16(h.data() + 54); // bottom edge of rcFrame
    video.FrameTag = MakeFourCC(static_cast<char>('0' + stream / 10), static_cast<char>('0' + stream % 10), 'd', 'c');
    return video;
}

// Streams are numbered by the order of their "strl" lists; the first "vids" one is the video.
std::optional<AviVideoStream> FindVideoStream(InputFile& avi, const RiffChunk& hdrl)
{
    unsigned stream = 0;
    for (auto c = ReadChunkAt(avi, hdrl.Data + 4, hdrl.End()); c; c = ReadChunkAt(avi, c->Next(), hdrl.End())) {
        if (c->End() > hdrl.End())
            return std::nullopt;
        if (ListType(avi, *c) != kStrl)
            continue;
        if (const auto strh = FindChunk(avi, *c, kStrh); strh && strh->Size >= 4) {
            std::array<std::uint8_t, 4> type{};
            avi.ReadAt(strh->Data, type);
            if (ea::LoadFourCC(type.data()) == kVids)
                return LoadVideoStreamHeader(avi, *strh, stream);
        }
        ++stream;
    }
    return std::nullopt;
}

} // namespace

std::optional<AviVideoStream> ReadVideoStream(InputFile& avi)
{
    const auto riffEnd = RiffEnd(avi);
    if (!riffEnd)
        return std::nullopt;
    for (auto c = ReadChunkAt(avi, 12, *riffEnd); c; c = ReadChunkAt(avi, c->Next(), *riffEnd)) {
        if (c->End() > *riffEnd)
            return std::nullopt;
        if (ListType(avi, *c) == kHdrl)
            return FindVideoStream(avi, *c);
    }
    return std::nullopt;
}

AviLayout LocateAviLayout(InputFile& avi)
{
    const auto video = ReadVideoStream(avi);
    if (!video)
        throw MuxError(QuotedName(avi.Name()) + " is not an AVI file with a video stream");
    const std::uint64_t riffEnd = *RiffEnd(avi);

    std::optional<FileRange> movi;
    std::optional<FileRange> index;
    for (auto c = ReadChunkAt(avi, 12, riffEnd); c && !(movi && index); c = ReadChunkAt(avi, c->Next(), riffEnd)) {
        const bool cut = c->End() > riffEnd;
        if (!movi && ListType(avi, *c) == kMovi) {
            if (cut)
                throw MuxError(QuotedName(avi.Name()) + ": the \"movi\" list runs past the end of the file");
            movi = FileRange{c->Data + 4, c->End()};
        } else if (!index && c->Id == kIdx1) {
            // A cut index still marks the frames of the entries it holds.
            const std::uint64_t bytes = std::min(c->End(), riffEnd) - c->Data;
            index = FileRange{c->Data, c->Data + bytes / kIndexEntryBytes * kIndexEntryBytes};
        }
        if (cut)
            break;
    }
    if (!movi)
        throw MuxError(QuotedName(avi.Name()) + ": no \"movi\" list");
    if (!index)
        throw MuxError(QuotedName(avi.Name()) + ": no \"idx1\" index, so the key frames are unknown");
    return AviLayout{*video, *movi, *index};
}

MoviWalker::MoviWalker(InputFile& avi, const AviLayout& layout)
    : avi_(avi), frameTag_(layout.Video.FrameTag), position_(layout.Movi.Begin), moviEnd_(layout.Movi.End)
{
}

bool MoviWalker::NextFrame(std::uint32_t& frameSize)
{
    for (;;) {
        const std::uint64_t end = record_ ? record_->End : moviEnd_;
        const auto c = ReadChunkAt(avi_, position_, end);
        if (!c) {
            if (!record_)
                return false;
            position_ = afterRecord_;
            record_.reset();
            continue;
        }
        if (c->End() > end)
            throw MuxError(QuotedName(avi_.Name()) + ": chunk \"" + ea::FourCCText(c->Id).data() + "\" at " +
                           std::to_string(c->Data - ea::ChunkHeader::kBytes) + " runs past the end of its list");
        position_ = c->Next();
        if (!record_ && ListType(avi_, *c) == kRec) {
            record_ = FileRange{c->Data + 4, c->End()};
            afterRecord_ = c->Next();
            position_ = record_->Begin;
        } else if (c->Id == frameTag_) {
            avi_.Seek(c->Data);
            frameSize = c->Size;
            return true;
        }
    }
}

KeyFrameIndex::KeyFrameIndex(const std::filesystem::path& aviName, const AviLayout& layout)
    : index_(aviName), frameTag_(layout.Video.FrameTag), end_(layout.Index.End)
{
    index_.Seek(layout.Index.Begin);
}

bool KeyFrameIndex::NextFrameIsKey()
{
    std::array<std::uint8_t, kIndexEntryBytes> entry{};
    while (end_ - index_.Position() >= kIndexEntryBytes) {
        index_.Read(entry);
        if (ea::LoadFourCC(entry.data()) == frameTag_)
            return (ea::LoadLE32(entry.data() + 4) & kIndexKeyFrame) != 0;
    }
    return false;
}

} // namespace moviemux

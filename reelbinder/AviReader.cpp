// Reading an AVI file as a RIFF tree: header list, the "movi" lists of the first part and of the
// OpenDML "AVIX" parts, and the key-frame marks of "idx1" or of the OpenDML standard indexes.
#include "AviReader.h"

#include "MovieMux.h"
#include "MuxFiles.h"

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
inline constexpr ea::FourCC kAVIX = MakeFourCC("AVIX"); // form type of the OpenDML parts after the first
inline constexpr ea::FourCC kIndx = MakeFourCC("indx"); // a stream's OpenDML index, in its "strl"
inline constexpr ea::FourCC kOdml = MakeFourCC("odml"); // the OpenDML header list inside "hdrl"
inline constexpr ea::FourCC kDmlh = MakeFourCC("dmlh"); // its header: the frames of all parts

constexpr std::uint32_t kIndexKeyFrame = 0x10; // AVIIF_KEYFRAME in an index entry's flags
constexpr std::uint32_t kStreamHeaderBytes = 56;
constexpr std::uint64_t kIndexEntryBytes = 16;

// OpenDML indexes ("indx", "ix00"): a 24-byte header (longs per entry, subtype, type, entries in
// use, chunk id, then a base offset or reserved words), then the entries.
constexpr std::uint64_t kOdmlIndexHeaderBytes = 24;
constexpr std::uint8_t kIndexOfIndexes = 0x00; // a super index: entries point to standard indexes
constexpr std::uint8_t kIndexOfChunks = 0x01;  // a standard index: entries point to data chunks
constexpr std::uint16_t kSuperEntryLongs = 4;    // offset (64 bits), size, duration
constexpr std::uint16_t kStandardEntryLongs = 2; // offset from the base, size
constexpr std::uint64_t kSuperEntryBytes = 16;
constexpr std::uint64_t kStandardEntryBytes = 8;
constexpr std::uint32_t kStandardDeltaFrame = 0x80000000; // size bit of an entry that is no key frame

struct RiffChunk {
    ea::FourCC Id = 0;
    std::uint32_t Size = 0;
    std::uint64_t Data = 0; // position of the first payload byte

    std::uint64_t End() const noexcept { return Data + Size; }
    // Where the next chunk starts: payloads are padded to an even length.
    std::uint64_t Next() const noexcept { return End() + (Size & 1u); }
};

// The chunk head at position inside a list that ends at end; nothing when no head fits there.
std::optional<RiffChunk> ReadChunkAt(ea::io::File& avi, std::uint64_t position, std::uint64_t end)
{
    if (position >= end || end - position < ea::ChunkHeader::kBytes)
        return std::nullopt;
    std::array<std::uint8_t, ea::ChunkHeader::kBytes> head{};
    ReadAt(avi, position, head);
    const ea::ChunkHeader h = ea::ChunkHeader::Load(head.data());
    return RiffChunk{h.id, h.size, position + ea::ChunkHeader::kBytes};
}

// The list type of a "LIST" chunk, 0 for any other chunk.
ea::FourCC ListType(ea::io::File& avi, const RiffChunk& chunk)
{
    if (chunk.Id != kLIST || chunk.Size < 4 || chunk.Data + 4 > SizeOf(avi))
        return 0;
    std::array<std::uint8_t, 4> type{};
    ReadAt(avi, chunk.Data, type);
    return ea::LoadFourCC(type.data());
}

MuxError ChunkPastList(ea::io::File& avi, const RiffChunk& chunk)
{
    return MuxError(QuotedName(avi.Name()) + ": chunk \"" + ea::FourCCText(chunk.Id).data() + "\" at " +
                    std::to_string(chunk.Data - ea::ChunkHeader::kBytes) + " runs past the end of its list");
}

// Where the "AVI " form ends (cut to the file), or nothing when the file is no AVI.
std::optional<std::uint64_t> RiffEnd(ea::io::File& avi)
{
    if (SizeOf(avi) < 12)
        return std::nullopt;
    std::array<std::uint8_t, 12> head{};
    ReadAt(avi, 0, head);
    if (ea::LoadFourCC(head.data()) != kRIFF || ea::LoadFourCC(head.data() + 8) != kAVI)
        return std::nullopt;
    return std::min<std::uint64_t>(8 + std::uint64_t{ea::LoadLE32(head.data() + 4)}, SizeOf(avi));
}

// The first chunk with the id among the list's chunks.
std::optional<RiffChunk> FindChunk(ea::io::File& avi, const RiffChunk& list, ea::FourCC id)
{
    for (auto c = ReadChunkAt(avi, list.Data + 4, list.End()); c; c = ReadChunkAt(avi, c->Next(), list.End())) {
        if (c->End() > list.End())
            return std::nullopt;
        if (c->Id == id)
            return c;
    }
    return std::nullopt;
}

std::optional<AviVideoStream> LoadVideoStreamHeader(ea::io::File& avi, const RiffChunk& strh, unsigned stream)
{
    if (strh.Size < kStreamHeaderBytes || stream > 99)
        return std::nullopt;
    std::array<std::uint8_t, kStreamHeaderBytes> h{};
    ReadAt(avi, strh.Data, h);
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

// The entries in use of the stream's "indx" chunk when it is a super index; the chunk lies
// within "strl", so its entries lie within the file.
std::optional<FileRange> FindSuperIndex(ea::io::File& avi, const RiffChunk& strl)
{
    const auto indx = FindChunk(avi, strl, kIndx);
    if (!indx || indx->Size < kOdmlIndexHeaderBytes)
        return std::nullopt;
    std::array<std::uint8_t, kOdmlIndexHeaderBytes> h{};
    ReadAt(avi, indx->Data, h);
    if (ea::LoadLE16(h.data()) != kSuperEntryLongs || h[3] != kIndexOfIndexes)
        return std::nullopt;
    const std::uint64_t room = (indx->Size - kOdmlIndexHeaderBytes) / kSuperEntryBytes;
    const std::uint64_t entries = std::min<std::uint64_t>(ea::LoadLE32(h.data() + 4), room);
    if (entries == 0)
        return std::nullopt;
    const std::uint64_t begin = indx->Data + kOdmlIndexHeaderBytes;
    return FileRange{begin, begin + entries * kSuperEntryBytes};
}

// Streams are numbered by the order of their "strl" lists; the first "vids" one is the video.
std::optional<AviVideoStream> FindVideoStream(ea::io::File& avi, const RiffChunk& hdrl)
{
    unsigned stream = 0;
    for (auto c = ReadChunkAt(avi, hdrl.Data + 4, hdrl.End()); c; c = ReadChunkAt(avi, c->Next(), hdrl.End())) {
        if (c->End() > hdrl.End())
            return std::nullopt;
        if (ListType(avi, *c) != kStrl)
            continue;
        if (const auto strh = FindChunk(avi, *c, kStrh); strh && strh->Size >= 4) {
            std::array<std::uint8_t, 4> type{};
            ReadAt(avi, strh->Data, type);
            if (ea::LoadFourCC(type.data()) == kVids) {
                auto video = LoadVideoStreamHeader(avi, *strh, stream);
                if (video)
                    video->SuperIndex = FindSuperIndex(avi, *c);
                return video;
            }
        }
        ++stream;
    }
    return std::nullopt;
}

// The "dmlh" count of the frames of every part, from the "odml" list in "hdrl"; nothing where
// the list or a count is missing, or where the count is 0, as a writer leaves it unfilled.
std::optional<std::uint32_t> FindTotalFrames(ea::io::File& avi, const RiffChunk& hdrl)
{
    for (auto c = ReadChunkAt(avi, hdrl.Data + 4, hdrl.End()); c; c = ReadChunkAt(avi, c->Next(), hdrl.End())) {
        if (c->End() > hdrl.End())
            return std::nullopt;
        if (ListType(avi, *c) != kOdml)
            continue;
        const auto dmlh = FindChunk(avi, *c, kDmlh);
        if (!dmlh || dmlh->Size < 4)
            return std::nullopt;
        std::array<std::uint8_t, 4> total{};
        ReadAt(avi, dmlh->Data, total);
        if (ea::LoadLE32(total.data()) == 0)
            return std::nullopt;
        return ea::LoadLE32(total.data());
    }
    return std::nullopt;
}

} // namespace

std::optional<AviVideoStream> ReadVideoStream(ea::io::File& avi)
{
    const auto riffEnd = RiffEnd(avi);
    if (!riffEnd)
        return std::nullopt;
    for (auto c = ReadChunkAt(avi, 12, *riffEnd); c; c = ReadChunkAt(avi, c->Next(), *riffEnd)) {
        if (c->End() > *riffEnd)
            return std::nullopt;
        if (ListType(avi, *c) == kHdrl) {
            auto video = FindVideoStream(avi, *c);
            if (video) {
                if (const auto total = FindTotalFrames(avi, *c))
                    video->Header.FrameCount = *total;
            }
            return video;
        }
    }
    return std::nullopt;
}

AviLayout LocateAviLayout(ea::io::File& avi)
{
    const auto video = ReadVideoStream(avi);
    if (!video)
        throw MuxError(QuotedName(avi.Name()) + " is not an AVI file with a video stream");
    const std::uint64_t riffEnd = *RiffEnd(avi);

    std::optional<FileRange> movi;
    std::optional<FileRange> index = video->SuperIndex;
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
    // The form's size is even in a well-made file; an odd one is padded like any chunk's.
    const std::uint64_t nextPart = riffEnd + (riffEnd & 1u);
    return AviLayout{*video, *movi, nextPart, *index, video->SuperIndex.has_value()};
}

MoviWalker::MoviWalker(ea::io::File& avi, const AviLayout& layout)
    : avi_(avi), frameTag_(layout.Video.FrameTag), position_(layout.Movi.Begin), moviEnd_(layout.Movi.End),
      nextPart_(layout.NextPart)
{
}

bool MoviWalker::NextFrame(std::uint32_t& frameSize)
{
    for (;;) {
        const std::uint64_t end = record_ ? record_->End : moviEnd_;
        const auto c = ReadChunkAt(avi_, position_, end);
        if (!c) {
            if (record_) {
                position_ = afterRecord_;
                record_.reset();
                continue;
            }
            if (EnterNextPart())
                continue;
            return false;
        }
        if (c->End() > end)
            throw ChunkPastList(avi_, *c);
        position_ = c->Next();
        if (!record_ && ListType(avi_, *c) == kRec) {
            record_ = FileRange{c->Data + 4, c->End()};
            afterRecord_ = c->Next();
            position_ = record_->Begin;
        } else if (c->Id == frameTag_) {
            SeekTo(avi_, c->Data);
            frameSize = c->Size;
            return true;
        }
    }
}

bool MoviWalker::EnterNextPart()
{
    const std::uint64_t at = nextPart_;
    if (at >= SizeOf(avi_) || SizeOf(avi_) - at < 4)
        return false;
    std::array<std::uint8_t, 12> head{};
    ReadAt(avi_, at, std::span(head).first(4));
    if (ea::LoadFourCC(head.data()) != kRIFF)
        return false;
    const std::string where = QuotedName(avi_.Name()) + ": the RIFF part at " + std::to_string(at);
    if (SizeOf(avi_) - at < head.size())
        throw MuxError(where + " is cut short by the end of the file");
    ReadAt(avi_, at, head);
    if (ea::LoadFourCC(head.data() + 8) != kAVIX)
        return false;
    const RiffChunk part{kRIFF, ea::LoadLE32(head.data() + 4), at + ea::ChunkHeader::kBytes};
    if (part.End() > SizeOf(avi_))
        throw MuxError(where + " runs past the end of the file");
    for (auto c = ReadChunkAt(avi_, part.Data + 4, part.End()); c; c = ReadChunkAt(avi_, c->Next(), part.End())) {
        if (c->End() > part.End())
            throw ChunkPastList(avi_, *c);
        if (ListType(avi_, *c) == kMovi) {
            position_ = c->Data + 4;
            moviEnd_ = c->End();
            nextPart_ = part.Next();
            return true;
        }
    }
    throw MuxError(where + " has no \"movi\" list");
}

KeyFrameIndex::KeyFrameIndex(const std::filesystem::path& aviName, const AviLayout& layout)
    : index_(OpenInput(aviName)), frameTag_(layout.Video.FrameTag), end_(layout.Index.End)
{
    if (layout.OpenDmlIndex) {
        superIndex_.emplace(OpenInput(aviName));
        SeekTo(*superIndex_, layout.Index.Begin);
        superEnd_ = layout.Index.End;
    } else {
        SeekTo(index_, layout.Index.Begin);
    }
}

bool KeyFrameIndex::NextFrameIsKey()
{
    return superIndex_ ? NextStandardIndexMark() : NextIdx1Mark();
}

bool KeyFrameIndex::NextIdx1Mark()
{
    std::array<std::uint8_t, kIndexEntryBytes> entry{};
    while (end_ - PositionOf(index_) >= kIndexEntryBytes) {
        index_.ReadExact(entry);
        if (ea::LoadFourCC(entry.data()) == frameTag_)
            return (ea::LoadLE32(entry.data() + 4) & kIndexKeyFrame) != 0;
    }
    return false;
}

bool KeyFrameIndex::NextStandardIndexMark()
{
    while (entriesLeft_ == 0) {
        if (!OpenNextStandardIndex())
            return false;
    }
    std::array<std::uint8_t, kStandardEntryBytes> entry{};
    index_.ReadExact(entry);
    --entriesLeft_;
    return (ea::LoadLE32(entry.data() + 4) & kStandardDeltaFrame) == 0;
}

bool KeyFrameIndex::OpenNextStandardIndex()
{
    if (superEnd_ - PositionOf(*superIndex_) < kSuperEntryBytes)
        return false;
    std::array<std::uint8_t, kSuperEntryBytes> entry{};
    superIndex_->ReadExact(entry);
    const std::uint64_t at = ea::LoadLE64(entry.data());
    const std::uint64_t fileSize = SizeOf(index_);
    std::array<std::uint8_t, ea::ChunkHeader::kBytes + kOdmlIndexHeaderBytes> head{};
    bool usable = at >= standardEnd_ && at <= fileSize && fileSize - at >= head.size();
    if (usable) {
        ReadAt(index_, at, head); // leaves index_ at the first entry
        usable = ea::LoadLE16(head.data() + 8) == kStandardEntryLongs && head[11] == kIndexOfChunks &&
                 ea::LoadFourCC(head.data() + 16) == frameTag_;
    }
    if (!usable) {
        SeekTo(*superIndex_, superEnd_); // the marks end: no later entry is read
        return false;
    }
    // The entries end with the chunk, cut to the file; a chunk too short for its header has none.
    const std::uint64_t entries = at + head.size();
    standardEnd_ = std::max(std::min(at + ea::ChunkHeader::kBytes + ea::LoadLE32(head.data() + 4), fileSize), entries);
    const std::uint64_t room = (standardEnd_ - entries) / kStandardEntryBytes;
    entriesLeft_ = std::min<std::uint64_t>(ea::LoadLE32(head.data() + 12), room);
    return true;
}

} // namespace moviemux

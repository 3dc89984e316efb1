// Reading an AVI file as a RIFF tree: header list, the "movi" lists of the first part and of the
// OpenDML "AVIX" parts, and the key-frame marks of "idx1" or of the OpenDML standard indexes.
#include "AviReader.h"

#include "MovieMux.h"
#include "MuxFiles.h"
#include "riff/Avi.h"

#include <algorithm>
#include <array>
#include <string>

namespace moviemux {

namespace {

namespace riff = ea::riff;

struct RiffChunk {
    ea::FourCC Id = 0;
    std::uint32_t Size = 0;
    std::uint64_t Data = 0; // position of the first payload byte

    std::uint64_t End() const noexcept { return Data + Size; }
    // Where the next chunk starts: payloads are padded to an even length.
    std::uint64_t Next() const noexcept { return Data + riff::PaddedSize(Size); }
};

// Reads one fixed layout at a position; the caller has checked that the file holds it.
template <typename Layout>
Layout LoadAt(ea::io::File& avi, std::uint64_t position)
{
    std::array<std::uint8_t, Layout::kBytes> bytes{};
    ReadAt(avi, position, bytes);
    return Layout::Load(bytes);
}

// The chunk head at position inside a list that ends at end; nothing when no head fits there.
std::optional<RiffChunk> ReadChunkAt(ea::io::File& avi, std::uint64_t position, std::uint64_t end)
{
    if (position >= end || end - position < riff::ChunkHead::kBytes)
        return std::nullopt;
    const auto h = LoadAt<riff::ChunkHead>(avi, position);
    return RiffChunk{h.Id, h.Size, position + riff::ChunkHead::kBytes};
}

// The list type of a "LIST" chunk, 0 for any other chunk.
ea::FourCC ListType(ea::io::File& avi, const RiffChunk& chunk)
{
    if (chunk.Id != riff::kLIST || chunk.Size < riff::ListHead::kTypeBytes ||
        chunk.Data + riff::ListHead::kTypeBytes > SizeOf(avi))
        return 0;
    return LoadAt<riff::ListHead>(avi, chunk.Data - riff::ChunkHead::kBytes).Type;
}

MuxError ChunkPastList(ea::io::File& avi, const RiffChunk& chunk)
{
    return MuxError(QuotedName(avi.Name()) + ": chunk \"" + ea::FourCCText(chunk.Id).data() + "\" at " +
                    std::to_string(chunk.Data - riff::ChunkHead::kBytes) + " runs past the end of its list");
}

// Where the "AVI " form ends (cut to the file), or nothing when the file is no AVI.
std::optional<std::uint64_t> RiffEnd(ea::io::File& avi)
{
    if (SizeOf(avi) < riff::ListHead::kBytes)
        return std::nullopt;
    const auto form = LoadAt<riff::ListHead>(avi, 0);
    if (form.Id != riff::kRIFF || form.Type != riff::kAVI)
        return std::nullopt;
    return std::min<std::uint64_t>(riff::ChunkHead::kBytes + std::uint64_t{form.Size}, SizeOf(avi));
}

// The first chunk with the id among the list's chunks.
std::optional<RiffChunk> FindChunk(ea::io::File& avi, const RiffChunk& list, ea::FourCC id)
{
    for (auto c = ReadChunkAt(avi, list.Data + riff::ListHead::kTypeBytes, list.End()); c; c = ReadChunkAt(avi, c->Next(), list.End())) {
        if (c->End() > list.End())
            return std::nullopt;
        if (c->Id == id)
            return c;
    }
    return std::nullopt;
}

std::optional<AviVideoStream> LoadVideoStreamHeader(ea::io::File& avi, const RiffChunk& strh, unsigned stream)
{
    if (strh.Size < riff::StreamHeader::kBytes || stream > riff::kMaxStreamNumber)
        return std::nullopt;
    const auto h = LoadAt<riff::StreamHeader>(avi, strh.Data);
    AviVideoStream video;
    video.Header.CodecTag = h.Handler;
    video.Header.FrameScale = h.Scale;
    video.Header.FrameRate = h.Rate;
    video.Header.FrameCount = h.Length;
    video.Header.MaxFrameSize = h.SuggestedBufferSize;
    video.Header.FrameWidth = h.FrameRight;
    video.Header.FrameHeight = h.FrameBottom;
    video.FrameTag = riff::StreamChunkId(stream, riff::kCompressedVideo);
    return video;
}

// The entries in use of the stream's "indx" chunk when it is a super index; the chunk lies
// within "strl", so its entries lie within the file.
std::optional<FileRange> FindSuperIndex(ea::io::File& avi, const RiffChunk& strl)
{
    const auto indx = FindChunk(avi, strl, riff::kIndx);
    if (!indx || indx->Size < riff::IndexHeader::kBytes)
        return std::nullopt;
    const auto h = LoadAt<riff::IndexHeader>(avi, indx->Data);
    if (h.LongsPerEntry != riff::SuperIndexEntry::kLongs || h.Type != riff::kAviIndexOfIndexes)
        return std::nullopt;
    const std::uint64_t room = (indx->Size - riff::IndexHeader::kBytes) / riff::SuperIndexEntry::kBytes;
    const std::uint64_t entries = std::min<std::uint64_t>(h.EntriesInUse, room);
    if (entries == 0)
        return std::nullopt;
    const std::uint64_t begin = indx->Data + riff::IndexHeader::kBytes;
    return FileRange{begin, begin + entries * riff::SuperIndexEntry::kBytes};
}

// Streams are numbered by the order of their "strl" lists; the first "vids" one is the video.
std::optional<AviVideoStream> FindVideoStream(ea::io::File& avi, const RiffChunk& hdrl)
{
    unsigned stream = 0;
    for (auto c = ReadChunkAt(avi, hdrl.Data + riff::ListHead::kTypeBytes, hdrl.End()); c; c = ReadChunkAt(avi, c->Next(), hdrl.End())) {
        if (c->End() > hdrl.End())
            return std::nullopt;
        if (ListType(avi, *c) != riff::kStrl)
            continue;
        // The type is read on its own: a short "strh" of another stream does not matter.
        if (const auto strh = FindChunk(avi, *c, riff::kStrh); strh && strh->Size >= sizeof(ea::FourCC)) {
            std::array<std::uint8_t, sizeof(ea::FourCC)> type{};
            ReadAt(avi, strh->Data, type);
            if (ea::LoadFourCC(type.data()) == riff::kVids) {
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
    for (auto c = ReadChunkAt(avi, hdrl.Data + riff::ListHead::kTypeBytes, hdrl.End()); c; c = ReadChunkAt(avi, c->Next(), hdrl.End())) {
        if (c->End() > hdrl.End())
            return std::nullopt;
        if (ListType(avi, *c) != riff::kOdml)
            continue;
        const auto dmlh = FindChunk(avi, *c, riff::kDmlh);
        if (!dmlh || dmlh->Size < riff::ExtendedHeader::kBytes)
            return std::nullopt;
        const auto total = LoadAt<riff::ExtendedHeader>(avi, dmlh->Data).TotalFrames;
        if (total == 0)
            return std::nullopt;
        return total;
    }
    return std::nullopt;
}

} // namespace

std::optional<AviVideoStream> ReadVideoStream(ea::io::File& avi)
{
    const auto riffEnd = RiffEnd(avi);
    if (!riffEnd)
        return std::nullopt;
    for (auto c = ReadChunkAt(avi, riff::ListHead::kBytes, *riffEnd); c; c = ReadChunkAt(avi, c->Next(), *riffEnd)) {
        if (c->End() > *riffEnd)
            return std::nullopt;
        if (ListType(avi, *c) == riff::kHdrl) {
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
    for (auto c = ReadChunkAt(avi, riff::ListHead::kBytes, riffEnd); c && !(movi && index); c = ReadChunkAt(avi, c->Next(), riffEnd)) {
        const bool cut = c->End() > riffEnd;
        if (!movi && ListType(avi, *c) == riff::kMovi) {
            if (cut)
                throw MuxError(QuotedName(avi.Name()) + ": the \"movi\" list runs past the end of the file");
            movi = FileRange{c->Data + riff::ListHead::kTypeBytes, c->End()};
        } else if (!index && c->Id == riff::kIdx1) {
            // A cut index still marks the frames of the entries it holds.
            constexpr std::uint64_t kEntry = riff::IndexEntry::kBytes;
            const std::uint64_t bytes = std::min(c->End(), riffEnd) - c->Data;
            index = FileRange{c->Data, c->Data + bytes / kEntry * kEntry};
        }
        if (cut)
            break;
    }
    if (!movi)
        throw MuxError(QuotedName(avi.Name()) + ": no \"movi\" list");
    if (!index)
        throw MuxError(QuotedName(avi.Name()) + ": no \"idx1\" index, so the key frames are unknown");
    // The form's size is even in a well-made file; an odd one is padded like any chunk's.
    const std::uint64_t nextPart = riff::PaddedSize(riffEnd);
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
        if (!record_ && ListType(avi_, *c) == riff::kRec) {
            record_ = FileRange{c->Data + riff::ListHead::kTypeBytes, c->End()};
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
    if (at >= SizeOf(avi_) || SizeOf(avi_) - at < sizeof(ea::FourCC))
        return false;
    std::array<std::uint8_t, sizeof(ea::FourCC)> id{};
    ReadAt(avi_, at, id);
    if (ea::LoadFourCC(id.data()) != riff::kRIFF)
        return false;
    const std::string where = QuotedName(avi_.Name()) + ": the RIFF part at " + std::to_string(at);
    if (SizeOf(avi_) - at < riff::ListHead::kBytes)
        throw MuxError(where + " is cut short by the end of the file");
    const auto form = LoadAt<riff::ListHead>(avi_, at);
    if (form.Type != riff::kAVIX)
        return false;
    const RiffChunk part{form.Id, form.Size, at + riff::ChunkHead::kBytes};
    if (part.End() > SizeOf(avi_))
        throw MuxError(where + " runs past the end of the file");
    for (auto c = ReadChunkAt(avi_, part.Data + riff::ListHead::kTypeBytes, part.End()); c; c = ReadChunkAt(avi_, c->Next(), part.End())) {
        if (c->End() > part.End())
            throw ChunkPastList(avi_, *c);
        if (ListType(avi_, *c) == riff::kMovi) {
            position_ = c->Data + riff::ListHead::kTypeBytes;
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
    std::array<std::uint8_t, riff::IndexEntry::kBytes> bytes{};
    while (end_ - PositionOf(index_) >= bytes.size()) {
        index_.ReadExact(bytes);
        if (const auto entry = riff::IndexEntry::Load(bytes); entry.ChunkId == frameTag_)
            return entry.IsKeyFrame();
    }
    return false;
}

bool KeyFrameIndex::NextStandardIndexMark()
{
    while (entriesLeft_ == 0) {
        if (!OpenNextStandardIndex())
            return false;
    }
    std::array<std::uint8_t, riff::StandardIndexEntry::kBytes> bytes{};
    index_.ReadExact(bytes);
    --entriesLeft_;
    return riff::StandardIndexEntry::Load(bytes).IsKeyFrame();
}

bool KeyFrameIndex::OpenNextStandardIndex()
{
    std::array<std::uint8_t, riff::SuperIndexEntry::kBytes> entry{};
    if (superEnd_ - PositionOf(*superIndex_) < entry.size())
        return false;
    superIndex_->ReadExact(entry);
    const std::uint64_t at = riff::SuperIndexEntry::Load(entry).Offset;
    const std::uint64_t fileSize = SizeOf(index_);
    constexpr std::uint64_t kHeads = riff::ChunkHead::kBytes + riff::IndexHeader::kBytes;
    std::optional<riff::ChunkHead> chunk;
    riff::IndexHeader header;
    if (at >= standardEnd_ && at <= fileSize && fileSize - at >= kHeads) {
        chunk = LoadAt<riff::ChunkHead>(index_, at);
        header = LoadAt<riff::IndexHeader>(index_, at + riff::ChunkHead::kBytes); // leaves index_ at the first entry
    }
    if (!chunk || header.LongsPerEntry != riff::StandardIndexEntry::kLongs ||
        header.Type != riff::kAviIndexOfChunks || header.ChunkId != frameTag_) {
        SeekTo(*superIndex_, superEnd_); // the marks end: no later entry is read
        return false;
    }
    // The entries end with the chunk, cut to the file; a chunk too short for its header has none.
    const std::uint64_t entries = at + kHeads;
    standardEnd_ = std::max(std::min(at + riff::ChunkHead::kBytes + chunk->Size, fileSize), entries);
    const std::uint64_t room = (standardEnd_ - entries) / riff::StandardIndexEntry::kBytes;
    entriesLeft_ = std::min<std::uint64_t>(header.EntriesInUse, room);
    return true;
}

} // namespace moviemux

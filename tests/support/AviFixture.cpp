// AVI files built in code, in the layout spoolcat writes and in the variants other writers make.
#include "support/AviFixture.h"

#include "riff/Avi.h"
#include "riff/Wave.h"
#include "support/RiffBuilder.h"

#include <algorithm>
#include <array>
#include <utility>

namespace eatest {

namespace {

namespace riff = ea::riff;
using ea::MakeFourCC;

// The PCM stream is mono 16-bit at 22050 Hz, so one sample frame is 2 bytes.
constexpr std::uint16_t kPcmChannels = 1;
constexpr std::uint32_t kPcmRate = 22050;
constexpr std::uint16_t kPcmBlockAlign = 2;

// A layout as the bytes of a chunk payload.
template <typename Layout>
std::vector<std::uint8_t> PayloadOf(const Layout& layout)
{
    const auto bytes = riff::ToBytes(layout);
    return {bytes.begin(), bytes.end()};
}

std::size_t CountVideo(const AviRecipe& recipe, std::size_t begin, std::size_t end)
{
    return static_cast<std::size_t>(std::count_if(recipe.Movi.begin() + static_cast<std::ptrdiff_t>(begin),
                                                  recipe.Movi.begin() + static_cast<std::ptrdiff_t>(end),
                                                  [&](const MoviChunk& c) { return c.Id == VideoTag(recipe); }));
}

// The chunk ranges [begin, end) of Movi that the RIFF parts hold: one without OpenDML.
std::vector<std::pair<std::size_t, std::size_t>> Parts(const AviRecipe& recipe)
{
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::size_t begin = 0;
    // AvixStarts are the Movi indexes where each AVIX part begins. For example, starts {4, 9} with
    // 12 chunks give the parts [0,4), [4,9) and [9,12).
    for (std::size_t start : recipe.AvixStarts) {
        parts.emplace_back(begin, start);
        begin = start;
    }
    parts.emplace_back(begin, recipe.Movi.size());
    return parts;
}

// What "avih" and "strh" count: every video chunk, or with OpenDML those of the first part.
std::uint32_t HeaderLength(const AviRecipe& recipe)
{
    // A nonzero Length in the recipe replaces the counted frames.
    if (recipe.Length)
        return recipe.Length;
    return static_cast<std::uint32_t>(CountVideo(recipe, 0, Parts(recipe).front().second));
}

std::uint32_t LargestVideo(const AviRecipe& recipe)
{
    std::size_t largest = 0;
    for (const MoviChunk& c : recipe.Movi)
        if (c.Id == VideoTag(recipe))
            largest = std::max(largest, c.Data.size());
    return static_cast<std::uint32_t>(largest);
}

void MainHeader(RiffBuilder& file, const AviRecipe& recipe)
{
    riff::MainHeader h;
    // The 64-bit product keeps 1000000 * Scale from overflowing. For example, Scale 1 and Rate 25
    // give 40000 µs per frame.
    h.MicroSecPerFrame = static_cast<std::uint32_t>(1000000ull * recipe.Scale / recipe.Rate);
    h.Flags = riff::kAvifHasIndex;
    h.TotalFrames = HeaderLength(recipe);
    h.Streams = recipe.PcmStream ? 2 : 1;
    h.Width = recipe.Width;
    h.Height = recipe.Height;
    file.Chunk(riff::kAvih, PayloadOf(h));
}

// Returns where the entries of the super index start, 0 without OpenDML.
std::size_t VideoStreamList(RiffBuilder& file, const AviRecipe& recipe)
{
    file.BeginList(riff::kLIST, riff::kStrl);
    riff::StreamHeader strh;
    strh.Type = riff::kVids;
    strh.Handler = recipe.Handler;
    strh.Scale = recipe.Scale;
    strh.Rate = recipe.Rate;
    strh.Length = HeaderLength(recipe);
    // A nonzero SuggestedBuffer is written as given; otherwise the size of the largest video chunk
    // is used.
    strh.SuggestedBufferSize = recipe.SuggestedBuffer ? recipe.SuggestedBuffer : LargestVideo(recipe);
    strh.FrameRight = recipe.Width;
    strh.FrameBottom = recipe.Height;
    file.Chunk(riff::kStrh, PayloadOf(strh));
    riff::BitmapInfoHeader strf;
    strf.Width = recipe.Width;
    strf.Height = recipe.Height;
    strf.BitCount = 24;
    strf.Compression = MakeFourCC("VP60");
    // The width is widened to 32 bits before the multiplication.
    strf.SizeImage = std::uint32_t{recipe.Width} * recipe.Height * 3;
    file.Chunk(riff::kStrf, PayloadOf(strf));
    std::size_t superEntries = 0;
    if (!recipe.AvixStarts.empty()) {
        // The entries are filled in once the standard indexes are written.
        const std::size_t parts = recipe.AvixStarts.size() + 1;
        riff::IndexHeader header;
        header.LongsPerEntry = riff::SuperIndexEntry::kLongs;
        header.Type = riff::kAviIndexOfIndexes;
        header.EntriesInUse = static_cast<std::uint32_t>(parts);
        header.ChunkId = VideoTag(recipe);
        std::vector<std::uint8_t> indx = PayloadOf(header);
        // Room is made for one entry per part plus one more. All of them stay zero until BuildAvi
        // patches them once every part has been written.
        indx.resize(indx.size() + (parts + 1) * riff::SuperIndexEntry::kBytes);
        file.Chunk(riff::kIndx, indx);
        // Position() is just past the indx payload, so taking the payload size off gives its
        // start; the entries follow the index header.
        superEntries = file.Position() - indx.size() + riff::IndexHeader::kBytes;
    }
    file.EndList();
    return superEntries;
}

void OpenDmlList(RiffBuilder& file, const AviRecipe& recipe)
{
    file.BeginList(riff::kLIST, riff::kOdml);
    // "dmlh" counts the video chunks of all parts, while "avih" and "strh" count only those of the
    // first part.
    const std::size_t frames = CountVideo(recipe, 0, recipe.Movi.size());
    std::vector<std::uint8_t> dmlh =
        PayloadOf(riff::ExtendedHeader{recipe.Length ? recipe.Length : static_cast<std::uint32_t>(frames)});
    // The payload is zero-filled up to the fixed size of a "dmlh" chunk.
    dmlh.resize(riff::ExtendedHeader::kChunkBytes);
    file.Chunk(riff::kDmlh, dmlh);
    file.EndList();
}

void AudioStreamList(RiffBuilder& file, const AviRecipe& recipe)
{
    // Each audio chunk adds its byte size over 2. A chunk of 1470 bytes adds 735 samples.
    std::uint32_t samples = 0;
    for (const MoviChunk& c : recipe.Movi)
        if (c.Id == AudioTag(recipe))
            samples += static_cast<std::uint32_t>(c.Data.size() / kPcmBlockAlign);
    file.BeginList(riff::kLIST, riff::kStrl);
    riff::StreamHeader strh;
    strh.Type = riff::kAuds;
    strh.Scale = kPcmBlockAlign;
    // Scale 2 and Rate 44100 make the stream rate 22050 samples per second, with one 2-byte frame
    // each.
    strh.Rate = kPcmRate * kPcmBlockAlign;
    strh.Length = samples;
    strh.Quality = riff::StreamHeader::kDefaultQuality;
    strh.SampleSize = kPcmBlockAlign;
    file.Chunk(riff::kStrh, PayloadOf(strh));
    riff::WaveFormat strf;
    strf.Channels = kPcmChannels;
    strf.SamplesPerSec = kPcmRate;
    strf.AvgBytesPerSec = kPcmRate * kPcmBlockAlign;
    strf.BlockAlign = kPcmBlockAlign;
    strf.BitsPerSample = 16;
    file.Chunk(riff::kStrf, PayloadOf(strf));
    file.EndList();
}

// The chunk of an OpenDML standard index: where it starts, its size with its head, its entries.
struct StandardIndex {
    std::size_t At = 0;
    std::uint32_t Size = 0;
    std::uint32_t Entries = 0;
};

// One "movi" list with the chunks [begin, end) of Movi, with OpenDML its standard index last.
// Returns the "idx1" entries of its chunks, with offsets from the list's type.
std::vector<riff::IndexEntry> MoviList(RiffBuilder& file, const AviRecipe& recipe, std::size_t begin, std::size_t end,
                                 StandardIndex& standard)
{
    file.BeginList(riff::kLIST, riff::kMovi);
    // BeginList has just written the "movi" type, so taking off the type bytes gives the type's
    // offset. The idx1 offsets and the standard index's base offset count from there.
    const std::size_t moviStart = file.Position() - riff::ListHead::kTypeBytes;
    std::vector<riff::IndexEntry> index;
    std::vector<std::uint8_t> entries;
    bool inRecord = false;
    for (std::size_t i = begin; i < end; ++i) {
        const MoviChunk& c = recipe.Movi[i];
        // With RecLists, each video chunk opens a new "rec " list and closes the one before. Audio
        // chunks that follow share that record, and chunks before the first video chunk stay
        // outside any record.
        if (recipe.RecLists && c.Id == VideoTag(recipe)) {
            if (inRecord)
                file.EndList();
            const auto offset = static_cast<std::uint32_t>(file.Position() - moviStart);
            // A record's idx1 entry carries the list flag and size 0.
            index.push_back({riff::kRec, kListFlag, offset, 0});
            file.BeginList(riff::kLIST, riff::kRec);
            inRecord = true;
        }
        // Only chunks marked Indexed get an idx1 entry, and its offset points at the chunk's
        // header.
        if (c.Indexed)
            index.push_back({c.Id, c.IndexFlags, static_cast<std::uint32_t>(file.Position() - moviStart),
                             static_cast<std::uint32_t>(c.Data.size())});
        if (c.Indexed && c.Id == VideoTag(recipe)) {
            // Offsets count from the list's type, where the base offset points.
            const riff::StandardIndexEntry entry{
                static_cast<std::uint32_t>(file.Position() + riff::ChunkHead::kBytes - moviStart),
                static_cast<std::uint32_t>(c.Data.size()) |
                    ((c.IndexFlags & kKeyFlag) ? 0u : riff::StandardIndexEntry::kDeltaFrameBit)};
            const auto bytes = riff::ToBytes(entry);
            entries.insert(entries.end(), bytes.begin(), bytes.end());
        }
        file.Chunk(c.Id, c.Data);
    }
    if (inRecord)
        file.EndList();
    // With OpenDML, the standard index is written as the last chunk of this "movi" list, after any
    // open record has been closed.
    if (!recipe.AvixStarts.empty()) {
        const auto count = static_cast<std::uint32_t>(entries.size() / riff::StandardIndexEntry::kBytes);
        riff::IndexHeader header;
        header.LongsPerEntry = riff::StandardIndexEntry::kLongs;
        header.Type = riff::kAviIndexOfChunks;
        header.EntriesInUse = count;
        header.ChunkId = VideoTag(recipe);
        header.BaseOffset = moviStart;
        std::vector<std::uint8_t> ix = PayloadOf(header);
        ix.insert(ix.end(), entries.begin(), entries.end());
        // At is the file offset of the index chunk's header, and Size includes that 8-byte header.
        standard = {file.Position(), static_cast<std::uint32_t>(ix.size() + riff::ChunkHead::kBytes), count};
        file.Chunk(StandardIndexTag(recipe), ix);
    }
    file.EndList();
    return index;
}

} // namespace

ea::FourCC VideoTag(const AviRecipe& recipe)
{
    // With AudioStreamFirst, video is stream 1 and audio stream 0; otherwise the other way round.
    // This matches the order of the "strl" lists that BuildAvi writes.
    return riff::StreamChunkId(recipe.AudioStreamFirst ? 1 : 0, riff::kCompressedVideo);
}

ea::FourCC AudioTag(const AviRecipe& recipe)
{
    return riff::StreamChunkId(recipe.AudioStreamFirst ? 0 : 1, riff::kAudioData);
}

ea::FourCC StandardIndexTag(const AviRecipe& recipe)
{
    return riff::StandardIndexId(recipe.AudioStreamFirst ? 1 : 0);
}

std::vector<std::uint8_t> FakeFrame(std::size_t number, std::size_t size, bool key)
{
    std::vector<std::uint8_t> frame(size);
    // Frame bytes depend on the frame number and the position, so frames differ from one another.
    for (std::size_t i = 0; i < size; ++i)
        frame[i] = static_cast<std::uint8_t>(number * 37 + i * 11 + 1);
    // The first byte's top bit is cleared for key frames and set for delta frames; an empty frame
    // has no byte to mark.
    if (!frame.empty())
        frame[0] = static_cast<std::uint8_t>((frame[0] & 0x7F) | (key ? 0 : 0x80));
    return frame;
}

MoviChunk VideoChunk(const AviRecipe& recipe, std::vector<std::uint8_t> data, bool key)
{
    return MoviChunk{VideoTag(recipe), std::move(data), key ? kKeyFlag : 0u, true};
}

MoviChunk PcmChunk(const AviRecipe& recipe, std::size_t samples)
{
    std::vector<std::uint8_t> pcm(samples * kPcmBlockAlign);
    for (std::size_t i = 0; i < samples; ++i)
        ea::StoreLE16(pcm.data() + i * 2, static_cast<std::uint16_t>(i % 32 < 16 ? 3000 : -3000));
    // Audio chunks are always key-flagged and indexed.
    return MoviChunk{AudioTag(recipe), std::move(pcm), kKeyFlag, true};
}

std::vector<std::uint8_t> BuildAvi(const AviRecipe& recipe)
{
    RiffBuilder file;
    file.BeginList(riff::kRIFF, riff::kAVI);
    file.BeginList(riff::kLIST, riff::kHdrl);
    MainHeader(file, recipe);
    if (recipe.PcmStream && recipe.AudioStreamFirst)
        AudioStreamList(file, recipe);
    const std::size_t superEntries = VideoStreamList(file, recipe);
    if (recipe.PcmStream && !recipe.AudioStreamFirst)
        AudioStreamList(file, recipe);
    if (!recipe.AvixStarts.empty())
        OpenDmlList(file, recipe);
    // The 27-byte JUNK is odd-sized and so gets a pad byte. One copy goes at the end of "hdrl" and
    // one after it, before "movi".
    const std::vector<std::uint8_t> junk(27, 0);
    if (recipe.Junk)
        file.Chunk(riff::kJUNK, junk);
    file.EndList();
    if (recipe.Junk)
        file.Chunk(riff::kJUNK, junk);

    const auto parts = Parts(recipe);
    std::vector<StandardIndex> standard(parts.size());
    // The first part's "movi" and the idx1 go inside the "AVI " form. Each later part gets its own
    // AVIX form with a "movi" list and no idx1.
    std::vector<riff::IndexEntry> index = MoviList(file, recipe, parts[0].first, parts[0].second, standard[0]);
    if (recipe.WithIndex) {
        // IndexEntries cuts idx1 down to at most that many entries, which leaves the later chunks
        // unindexed.
        if (recipe.IndexEntries)
            index.resize(std::min(index.size(), *recipe.IndexEntries));
        std::vector<std::uint8_t> idx1;
        for (const riff::IndexEntry& e : index) {
            const auto bytes = riff::ToBytes(e);
            idx1.insert(idx1.end(), bytes.begin(), bytes.end());
        }
        file.Chunk(riff::kIdx1, idx1);
    }
    file.EndList();
    for (std::size_t p = 1; p < parts.size(); ++p) {
        file.BeginList(riff::kRIFF, riff::kAVIX);
        MoviList(file, recipe, parts[p].first, parts[p].second, standard[p]);
        file.EndList();
    }

    std::vector<std::uint8_t>& bytes = file.Bytes();
    // The standard indexes' places are known only now, so their entries are written into the space
    // that VideoStreamList reserved. The spare slot stays zero.
    if (superEntries != 0) {
        for (std::size_t p = 0; p < standard.size(); ++p) {
            const riff::SuperIndexEntry entry{standard[p].At, standard[p].Size, standard[p].Entries};
            entry.Store(std::span(bytes).subspan(superEntries + p * riff::SuperIndexEntry::kBytes)
                            .first<riff::SuperIndexEntry::kBytes>());
        }
    }
    // Moves the builder's buffer out rather than copying it.
    return std::move(bytes);
}

} // namespace eatest

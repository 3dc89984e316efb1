// AVI files built in code, in the layout spoolcat writes and in the variants other writers make.
#include "support/AviFixture.h"

#include "support/RiffBuilder.h"

#include <algorithm>
#include <array>
#include <utility>

namespace eatest {

namespace {

using ea::MakeFourCC;

constexpr std::uint16_t kPcmChannels = 1;
constexpr std::uint32_t kPcmRate = 22050;
constexpr std::uint16_t kPcmBlockAlign = 2;
constexpr std::size_t kOdmlHeaderBytes = 24; // of "indx" and "ixNN": longs per entry, type, count, ...
constexpr std::size_t kSuperEntryBytes = 16;
constexpr std::uint32_t kNoKeyFrameBit = 0x80000000; // in the size of a standard index entry

template <std::size_t N>
struct Payload {
    std::array<std::uint8_t, N> Bytes{};
    void LE16(std::size_t at, std::uint16_t v) { ea::StoreLE16(Bytes.data() + at, v); }
    void LE32(std::size_t at, std::uint32_t v) { ea::StoreLE32(Bytes.data() + at, v); }
};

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

void MainHeader(RiffBuilder& riff, const AviRecipe& recipe)
{
    Payload<56> h;
    h.LE32(0, static_cast<std::uint32_t>(1000000ull * recipe.Scale / recipe.Rate));
    h.LE32(12, 16); // AVIF_HASINDEX
    h.LE32(16, HeaderLength(recipe));
    h.LE32(24, recipe.PcmStream ? 2 : 1);
    h.LE32(32, recipe.Width);
    h.LE32(36, recipe.Height);
    riff.Chunk(MakeFourCC("avih"), h.Bytes);
}

// Returns where the entries of the super index start, 0 without OpenDML.
std::size_t VideoStreamList(RiffBuilder& riff, const AviRecipe& recipe)
{
    riff.BeginList(MakeFourCC("LIST"), MakeFourCC("strl"));
    Payload<56> strh;
    strh.LE32(0, MakeFourCC("vids"));
    strh.LE32(4, recipe.Handler);
    strh.LE32(20, recipe.Scale);
    strh.LE32(24, recipe.Rate);
    strh.LE32(32, HeaderLength(recipe));
    strh.LE32(36, recipe.SuggestedBuffer ? recipe.SuggestedBuffer : LargestVideo(recipe));
    strh.LE16(52, recipe.Width);
    strh.LE16(54, recipe.Height);
    riff.Chunk(MakeFourCC("strh"), strh.Bytes);
    Payload<40> strf;
    strf.LE32(0, 40);
    strf.LE32(4, recipe.Width);
    strf.LE32(8, recipe.Height);
    strf.LE16(12, 1);
    strf.LE16(14, 24);
    strf.LE32(16, MakeFourCC("VP60"));
    strf.LE32(20, std::uint32_t{recipe.Width} * recipe.Height * 3);
    riff.Chunk(MakeFourCC("strf"), strf.Bytes);
    std::size_t superEntries = 0;
    if (!recipe.AvixStarts.empty()) {
        // The entries are filled in once the standard indexes are written.
        const std::size_t parts = recipe.AvixStarts.size() + 1;
        std::vector<std::uint8_t> indx(kOdmlHeaderBytes + (parts + 1) * kSuperEntryBytes);
        ea::StoreLE16(indx.data(), 4);
        indx[3] = 0x00; // AVI_INDEX_OF_INDEXES
        ea::StoreLE32(indx.data() + 4, static_cast<std::uint32_t>(parts));
        ea::StoreLE32(indx.data() + 8, VideoTag(recipe));
        riff.Chunk(MakeFourCC("indx"), indx);
        superEntries = riff.Position() - indx.size() + kOdmlHeaderBytes;
    }
    riff.EndList();
    return superEntries;
}

void OpenDmlList(RiffBuilder& riff, const AviRecipe& recipe)
{
    riff.BeginList(MakeFourCC("LIST"), MakeFourCC("odml"));
    Payload<248> dmlh;
    const std::size_t frames = CountVideo(recipe, 0, recipe.Movi.size());
    dmlh.LE32(0, recipe.Length ? recipe.Length : static_cast<std::uint32_t>(frames));
    riff.Chunk(MakeFourCC("dmlh"), dmlh.Bytes);
    riff.EndList();
}

void AudioStreamList(RiffBuilder& riff, const AviRecipe& recipe)
{
    std::uint32_t samples = 0;
    for (const MoviChunk& c : recipe.Movi)
        if (c.Id == AudioTag(recipe))
            samples += static_cast<std::uint32_t>(c.Data.size() / kPcmBlockAlign);
    riff.BeginList(MakeFourCC("LIST"), MakeFourCC("strl"));
    Payload<56> strh;
    strh.LE32(0, MakeFourCC("auds"));
    strh.LE32(20, kPcmBlockAlign);
    strh.LE32(24, kPcmRate * kPcmBlockAlign);
    strh.LE32(32, samples);
    strh.LE32(40, 0xFFFFFFFF);
    strh.LE32(44, kPcmBlockAlign);
    riff.Chunk(MakeFourCC("strh"), strh.Bytes);
    Payload<18> strf;
    strf.LE16(0, 1);
    strf.LE16(2, kPcmChannels);
    strf.LE32(4, kPcmRate);
    strf.LE32(8, kPcmRate * kPcmBlockAlign);
    strf.LE16(12, kPcmBlockAlign);
    strf.LE16(14, 16);
    riff.Chunk(MakeFourCC("strf"), strf.Bytes);
    riff.EndList();
}

struct IndexEntry {
    ea::FourCC Id;
    std::uint32_t Flags;
    std::uint32_t Offset;
    std::uint32_t Size;
};

// The chunk of an OpenDML standard index: where it starts, its size with its head, its entries.
struct StandardIndex {
    std::size_t At = 0;
    std::uint32_t Size = 0;
    std::uint32_t Entries = 0;
};

// One "movi" list with the chunks [begin, end) of Movi, with OpenDML its standard index last.
// Returns the "idx1" entries of its chunks, with offsets from the list's type.
std::vector<IndexEntry> MoviList(RiffBuilder& riff, const AviRecipe& recipe, std::size_t begin, std::size_t end,
                                 StandardIndex& standard)
{
    riff.BeginList(MakeFourCC("LIST"), MakeFourCC("movi"));
    const std::size_t moviStart = riff.Position() - 4;
    std::vector<IndexEntry> index;
    std::vector<std::uint8_t> entries;
    bool inRecord = false;
    for (std::size_t i = begin; i < end; ++i) {
        const MoviChunk& c = recipe.Movi[i];
        if (recipe.RecLists && c.Id == VideoTag(recipe)) {
            if (inRecord)
                riff.EndList();
            const auto offset = static_cast<std::uint32_t>(riff.Position() - moviStart);
            index.push_back({MakeFourCC("rec "), kListFlag, offset, 0});
            riff.BeginList(MakeFourCC("LIST"), MakeFourCC("rec "));
            inRecord = true;
        }
        if (c.Indexed)
            index.push_back({c.Id, c.IndexFlags, static_cast<std::uint32_t>(riff.Position() - moviStart),
                             static_cast<std::uint32_t>(c.Data.size())});
        if (c.Indexed && c.Id == VideoTag(recipe)) {
            // Offsets count from the list's type, where the base offset points.
            std::uint8_t entry[8];
            ea::StoreLE32(entry, static_cast<std::uint32_t>(riff.Position() + 8 - moviStart));
            ea::StoreLE32(entry + 4, static_cast<std::uint32_t>(c.Data.size()) |
                                         ((c.IndexFlags & kKeyFlag) ? 0u : kNoKeyFrameBit));
            entries.insert(entries.end(), entry, entry + 8);
        }
        riff.Chunk(c.Id, c.Data);
    }
    if (inRecord)
        riff.EndList();
    if (!recipe.AvixStarts.empty()) {
        std::vector<std::uint8_t> ix(kOdmlHeaderBytes);
        ea::StoreLE16(ix.data(), 2);
        ix[3] = 0x01; // AVI_INDEX_OF_CHUNKS
        ea::StoreLE32(ix.data() + 4, static_cast<std::uint32_t>(entries.size() / 8));
        ea::StoreLE32(ix.data() + 8, VideoTag(recipe));
        ea::StoreLE64(ix.data() + 12, moviStart);
        ix.insert(ix.end(), entries.begin(), entries.end());
        standard = {riff.Position(), static_cast<std::uint32_t>(ix.size() + 8),
                    static_cast<std::uint32_t>(entries.size() / 8)};
        riff.Chunk(StandardIndexTag(recipe), ix);
    }
    riff.EndList();
    return index;
}

} // namespace

ea::FourCC VideoTag(const AviRecipe& recipe)
{
    return MakeFourCC(recipe.AudioStreamFirst ? "01dc" : "00dc");
}

ea::FourCC AudioTag(const AviRecipe& recipe)
{
    return MakeFourCC(recipe.AudioStreamFirst ? "00wb" : "01wb");
}

ea::FourCC StandardIndexTag(const AviRecipe& recipe)
{
    return MakeFourCC(recipe.AudioStreamFirst ? "ix01" : "ix00");
}

std::vector<std::uint8_t> FakeFrame(std::size_t number, std::size_t size, bool key)
{
    std::vector<std::uint8_t> frame(size);
    for (std::size_t i = 0; i < size; ++i)
        frame[i] = static_cast<std::uint8_t>(number * 37 + i * 11 + 1);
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
    return MoviChunk{AudioTag(recipe), std::move(pcm), kKeyFlag, true};
}

std::vector<std::uint8_t> BuildAvi(const AviRecipe& recipe)
{
    RiffBuilder riff;
    riff.BeginList(MakeFourCC("RIFF"), MakeFourCC("AVI "));
    riff.BeginList(MakeFourCC("LIST"), MakeFourCC("hdrl"));
    MainHeader(riff, recipe);
    if (recipe.PcmStream && recipe.AudioStreamFirst)
        AudioStreamList(riff, recipe);
    const std::size_t superEntries = VideoStreamList(riff, recipe);
    if (recipe.PcmStream && !recipe.AudioStreamFirst)
        AudioStreamList(riff, recipe);
    if (!recipe.AvixStarts.empty())
        OpenDmlList(riff, recipe);
    const std::vector<std::uint8_t> junk(27, 0);
    if (recipe.Junk)
        riff.Chunk(MakeFourCC("JUNK"), junk);
    riff.EndList();
    if (recipe.Junk)
        riff.Chunk(MakeFourCC("JUNK"), junk);

    const auto parts = Parts(recipe);
    std::vector<StandardIndex> standard(parts.size());
    std::vector<IndexEntry> index = MoviList(riff, recipe, parts[0].first, parts[0].second, standard[0]);
    if (recipe.WithIndex) {
        if (recipe.IndexEntries)
            index.resize(std::min(index.size(), *recipe.IndexEntries));
        std::vector<std::uint8_t> idx1(index.size() * 16);
        for (std::size_t i = 0; i < index.size(); ++i) {
            ea::StoreLE32(idx1.data() + i * 16, index[i].Id);
            ea::StoreLE32(idx1.data() + i * 16 + 4, index[i].Flags);
            ea::StoreLE32(idx1.data() + i * 16 + 8, index[i].Offset);
            ea::StoreLE32(idx1.data() + i * 16 + 12, index[i].Size);
        }
        riff.Chunk(MakeFourCC("idx1"), idx1);
    }
    riff.EndList();
    for (std::size_t p = 1; p < parts.size(); ++p) {
        riff.BeginList(MakeFourCC("RIFF"), MakeFourCC("AVIX"));
        MoviList(riff, recipe, parts[p].first, parts[p].second, standard[p]);
        riff.EndList();
    }

    std::vector<std::uint8_t>& bytes = riff.Bytes();
    if (superEntries != 0) {
        for (std::size_t p = 0; p < standard.size(); ++p) {
            std::uint8_t* entry = bytes.data() + superEntries + p * kSuperEntryBytes;
            ea::StoreLE64(entry, standard[p].At);
            ea::StoreLE32(entry + 8, standard[p].Size);
            ea::StoreLE32(entry + 12, standard[p].Entries);
        }
    }
    return std::move(bytes);
}

} // namespace eatest

// AVI files built in code, in the layout spoolcat writes and in the variants other writers make.
#include "AviFixture.h"

#include "RiffBuilder.h"

#include <algorithm>
#include <array>

namespace fixture {

namespace {

using ea::MakeFourCC;

// Mono 16-bit samples, so one sample block is 2 bytes.
constexpr std::uint16_t kPcmChannels = 1;
constexpr std::uint32_t kPcmRate = 22050;
constexpr std::uint16_t kPcmBlockAlign = 2;

// A zeroed fixed-size header: every field that is not set stays 0. Each offset must leave room for
// its value inside N.
template <std::size_t N>
struct Payload {
    std::array<std::uint8_t, N> Bytes{};
    void LE16(std::size_t at, std::uint16_t v) { ea::StoreLE16(Bytes.data() + at, v); }
    void LE32(std::size_t at, std::uint32_t v) { ea::StoreLE32(Bytes.data() + at, v); }
};

// Counts only chunks with the recipe's video tag, so PCM chunks are left out; the count stands in
// for a Length of 0.
std::size_t CountVideo(const AviRecipe& recipe)
{
    return static_cast<std::size_t>(std::count_if(recipe.Movi.begin(), recipe.Movi.end(),
                                                  [&](const MoviChunk& c) { return c.Id == VideoTag(recipe); }));
}

// 0 when the recipe has no video chunks; this stands in for a SuggestedBuffer of 0.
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
    // 64-bit product, so a large Scale cannot overflow: the defaults 1001 and 30000 give 33366.
    h.LE32(0, static_cast<std::uint32_t>(1000000ull * recipe.Scale / recipe.Rate));
    h.LE32(12, 16); // AVIF_HASINDEX
    h.LE32(16, recipe.Length ? recipe.Length : static_cast<std::uint32_t>(CountVideo(recipe)));
    // The stream count: 2 with the PCM stream, else 1.
    h.LE32(24, recipe.PcmStream ? 2 : 1);
    h.LE32(32, recipe.Width);
    h.LE32(36, recipe.Height);
    riff.Chunk(MakeFourCC("avih"), h.Bytes);
}

void VideoStreamList(RiffBuilder& riff, const AviRecipe& recipe)
{
    riff.BeginList(MakeFourCC("LIST"), MakeFourCC("strl"));
    Payload<56> strh;
    strh.LE32(0, MakeFourCC("vids"));
    strh.LE32(4, recipe.Handler);
    strh.LE32(20, recipe.Scale);
    strh.LE32(24, recipe.Rate);
    strh.LE32(32, recipe.Length ? recipe.Length : static_cast<std::uint32_t>(CountVideo(recipe)));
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
    // The compression id is always "VP60", whatever Handler is.
    strf.LE32(16, MakeFourCC("VP60"));
    // For example, 320 by 240 by 3 bytes gives 230400.
    strf.LE32(20, std::uint32_t{recipe.Width} * recipe.Height * 3);
    riff.Chunk(MakeFourCC("strf"), strf.Bytes);
    riff.EndList();
}

void AudioStreamList(RiffBuilder& riff, const AviRecipe& recipe)
{
    // Sample count = audio bytes / 2; a PcmChunk of 1000 samples adds 2000 bytes and so 1000.
    std::uint32_t samples = 0;
    for (const MoviChunk& c : recipe.Movi)
        if (c.Id == AudioTag(recipe))
            samples += static_cast<std::uint32_t>(c.Data.size() / kPcmBlockAlign);
    riff.BeginList(MakeFourCC("LIST"), MakeFourCC("strl"));
    Payload<56> strh;
    strh.LE32(0, MakeFourCC("auds"));
    strh.LE32(20, kPcmBlockAlign);
    // Rate over scale is 44100 / 2 = 22050 samples per second; offset 40 is quality -1 and 44 the
    // sample size.
    strh.LE32(24, kPcmRate * kPcmBlockAlign);
    strh.LE32(32, samples);
    strh.LE32(40, 0xFFFFFFFF);
    strh.LE32(44, kPcmBlockAlign);
    riff.Chunk(MakeFourCC("strh"), strh.Bytes);
    Payload<18> strf;
    // The 18-byte form holds format 1 (PCM) and leaves the last 16-bit field at 0.
    strf.LE16(0, 1);
    strf.LE16(2, kPcmChannels);
    strf.LE32(4, kPcmRate);
    strf.LE32(8, kPcmRate * kPcmBlockAlign);
    strf.LE16(12, kPcmBlockAlign);
    strf.LE16(14, 16);
    riff.Chunk(MakeFourCC("strf"), strf.Bytes);
    riff.EndList();
}

// One 16-byte idx1 record, collected while "movi" is written and stored at the end.
struct IndexEntry {
    ea::FourCC Id;
    std::uint32_t Flags;
    std::uint32_t Offset;
    std::uint32_t Size;
};

} // namespace

ea::FourCC VideoTag(const AviRecipe& recipe)
{
    // Stream numbers follow the "strl" order that BuildAvi writes, so the tags swap with
    // AudioStreamFirst.
    return MakeFourCC(recipe.AudioStreamFirst ? "01dc" : "00dc");
}

ea::FourCC AudioTag(const AviRecipe& recipe)
{
    return MakeFourCC(recipe.AudioStreamFirst ? "00wb" : "01wb");
}

std::vector<std::uint8_t> FakeFrame(std::size_t number, std::size_t size, bool key)
{
    std::vector<std::uint8_t> frame(size);
    // For example, frame 2 starts with 2*37+1 = 75; as a delta frame, the top bit makes it 203.
    for (std::size_t i = 0; i < size; ++i)
        frame[i] = static_cast<std::uint8_t>(number * 37 + i * 11 + 1);
    // An empty frame has no byte to flag.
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
    // PCM chunks are always flagged as key.
    return MoviChunk{AudioTag(recipe), std::move(pcm), kKeyFlag, true};
}

std::vector<std::uint8_t> BuildAvi(const AviRecipe& recipe)
{
    RiffBuilder riff;
    // The audio "strl" goes before or after the video one, so that each stream's number matches
    // VideoTag and AudioTag.
    riff.BeginList(MakeFourCC("RIFF"), MakeFourCC("AVI "));
    riff.BeginList(MakeFourCC("LIST"), MakeFourCC("hdrl"));
    MainHeader(riff, recipe);
    if (recipe.PcmStream && recipe.AudioStreamFirst)
        AudioStreamList(riff, recipe);
    VideoStreamList(riff, recipe);
    if (recipe.PcmStream && !recipe.AudioStreamFirst)
        AudioStreamList(riff, recipe);
    const std::vector<std::uint8_t> junk(27, 0);
    // The same 27 zero bytes go once at the end of "hdrl", before it closes, and once after it.
    if (recipe.Junk)
        riff.Chunk(MakeFourCC("JUNK"), junk);
    riff.EndList();
    if (recipe.Junk)
        riff.Chunk(MakeFourCC("JUNK"), junk);

    riff.BeginList(MakeFourCC("LIST"), MakeFourCC("movi"));
    // The position of the "movi" type, just written, so a chunk right after it gets offset 4, as
    // in TestSupport's fixture.
    const std::size_t moviStart = riff.Position() - 4;
    std::vector<IndexEntry> index;
    bool inRecord = false;
    for (const MoviChunk& c : recipe.Movi) {
        // Each video chunk closes the open "rec " list and opens a new one; chunks before the
        // first video chunk stay outside any of them. The list's own entry takes its offset before
        // BeginList, so it points at its "LIST" head, and its size is 0.
        if (recipe.RecLists && c.Id == VideoTag(recipe)) {
            if (inRecord)
                riff.EndList();
            const auto offset = static_cast<std::uint32_t>(riff.Position() - moviStart);
            index.push_back({MakeFourCC("rec "), kListFlag, offset, 0});
            riff.BeginList(MakeFourCC("LIST"), MakeFourCC("rec "));
            inRecord = true;
        }
        // Chunks with Indexed false are written but get no index entry.
        if (c.Indexed)
            index.push_back({c.Id, c.IndexFlags, static_cast<std::uint32_t>(riff.Position() - moviStart),
                             static_cast<std::uint32_t>(c.Data.size())});
        riff.Chunk(c.Id, c.Data);
    }
    if (inRecord)
        riff.EndList();
    riff.EndList();

    if (recipe.WithIndex) {
        // Keeps the first n entries, "rec " ones among them; an n above the count keeps all of
        // them, and 0 leaves an empty "idx1".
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
    // Moves the finished bytes out of the builder.
    return std::move(riff.Bytes());
}

} // namespace fixture

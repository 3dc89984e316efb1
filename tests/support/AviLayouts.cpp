// The AVI layouts of the movie builder's tests.
#include "support/AviLayouts.h"

#include <utility>

namespace eatest {

const std::vector<std::size_t> kEvenSizes = {40, 18, 34, 52, 12, 26};
const std::vector<std::size_t> kOddSizes = {41, 17, 1, 33, 0, 9};
const std::vector<bool> kKeys = {true, false, false, true, false, false};

Movi Interleaved(AviRecipe recipe, const std::vector<std::size_t>& sizes, const std::vector<bool>& keys)
{
    Movi m{std::move(recipe), {}};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        m.Recipe.Movi.push_back(VideoChunk(m.Recipe, FakeFrame(i, sizes[i], keys[i]), keys[i]));
        m.Frames.push_back({FakeFrame(i, sizes[i], keys[i]), keys[i]});
        if (m.Recipe.PcmStream)
            m.Recipe.Movi.push_back(PcmChunk(m.Recipe, 30 + i));
    }
    return m;
}

namespace {

const LayoutCase kLayouts[] = {
    {"PlainVideoOnly", [] { return Interleaved(AviRecipe{}, kEvenSizes, kKeys); }},
    {"PlainWithPcmStream", [] { return Interleaved(AviRecipe{.PcmStream = true}, kEvenSizes, kKeys); }},
    {"OddAndEmptyFrames", [] { return Interleaved(AviRecipe{.PcmStream = true}, kOddSizes, kKeys); }},
    {"RecordLists", [] { return Interleaved(AviRecipe{.PcmStream = true, .RecLists = true}, kOddSizes, kKeys); }},
    {"AudioStreamFirst",
     [] { return Interleaved(AviRecipe{.PcmStream = true, .AudioStreamFirst = true}, kEvenSizes, kKeys); }},
    {"JunkAndStandardIndexes",
     [] {
         // Chunks without index entries between the frames: the marks must not shift.
         Movi m = Interleaved(AviRecipe{.PcmStream = true, .Junk = true}, kOddSizes, kKeys);
         const auto unindexed = [](const char* id, std::size_t size) {
             return MoviChunk{ea::MakeFourCC(id), std::vector<std::uint8_t>(size, 7), 0, false};
         };
         auto& chunks = m.Recipe.Movi;
         chunks.insert(chunks.begin() + 2, unindexed("ix00", 24));
         chunks.insert(chunks.begin() + 5, unindexed("JUNK", 13));
         chunks.insert(chunks.begin(), unindexed("JUNK", 5));
         return m;
     }},
    {"UnindexedAudioChunks",
     [] {
         Movi m = Interleaved(AviRecipe{.PcmStream = true}, kEvenSizes, kKeys);
         for (MoviChunk& c : m.Recipe.Movi)
             c.Indexed = c.Id == VideoTag(m.Recipe);
         return m;
     }},
    {"KeyFlagAmongOtherFlags",
     [] {
         Movi m = Interleaved(AviRecipe{}, kEvenSizes, kKeys);
         m.Recipe.Movi[3].IndexFlags |= ea::riff::kAviifNoTime;
         m.Recipe.Movi[1].IndexFlags = ea::riff::kAviifNoTime;
         return m;
     }},
    {"IndexShorterThanFrames",
     [] {
         // The index covers frames 0 and 1 only: frame 3 loses its mark, nothing else changes.
         Movi m = Interleaved(AviRecipe{.PcmStream = true}, kEvenSizes, kKeys);
         m.Recipe.IndexEntries = 4;
         m.Frames[3].Key = false;
         return m;
     }},
    {"FramesAcrossMebibytes",
     [] {
         // The movie is written in 1 MiB blocks: frames that end on a block boundary, span one,
         // or fill one exactly.
         const std::vector<std::size_t> sizes = {1048536, 1048576, 3, 1500001, 999999, 262145};
         return Interleaved(AviRecipe{.PcmStream = true}, sizes, kKeys);
     }},
    {"OpenDmlThreeParts",
     [] {
         // Frames 0-1 in the first part, 2-3 and 4-5 in "AVIX" parts; "idx1" marks frame 0 only,
         // the standard indexes mark 0, 2 and 5, and "dmlh" counts all six.
         Movi m = Interleaved(AviRecipe{.PcmStream = true}, kOddSizes, {true, false, true, false, false, true});
         m.Recipe.AvixStarts = {4, 8};
         return m;
     }},
    {"OpenDmlEmptyPartRecordsNoIdx1",
     [] {
         // Video as stream 1 ("01dc", "ix01"), "rec " lists, a part without frames between two
         // others, and no "idx1": the super index alone marks the frames.
         Movi m = Interleaved(AviRecipe{.PcmStream = true, .AudioStreamFirst = true, .Junk = true, .RecLists = true,
                                        .WithIndex = false},
                              kEvenSizes, {false, true, false, true, true, false});
         m.Recipe.AvixStarts = {6, 6};
         return m;
     }},
    {"HeaderFieldsAsStored",
     [] {
         return Interleaved(AviRecipe{.Handler = ea::MakeFourCC("vp60"), .Scale = 1, .Rate = 15, .Length = 99,
                                    .SuggestedBuffer = 77777, .Width = 0xFFFF, .Height = 1},
                            kEvenSizes, kKeys);
     }},
};

} // namespace

std::span<const LayoutCase> AviLayouts()
{
    return kLayouts;
}

void PrintTo(const LayoutCase& layout, std::ostream* os)
{
    *os << layout.Name;
}

} // namespace eatest

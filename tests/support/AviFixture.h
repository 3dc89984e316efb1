// AVI files built in code. By default the layout is the one spoolcat writes: "hdrl" with "avih",
// the video "strl" and, with a PCM stream, the audio "strl"; then "movi"; then "idx1". Options add
// what other writers put in: "JUNK", "LIST" "rec " groups, unindexed chunks, an audio stream first,
// OpenDML parts and indexes.
#pragma once

#include "ea/Container.h"
#include "riff/Avi.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace eatest {

inline constexpr std::uint32_t kKeyFlag = ea::riff::kAviifKeyframe;
inline constexpr std::uint32_t kListFlag = ea::riff::kAviifList;

struct MoviChunk {
    ea::FourCC Id = 0;
    std::vector<std::uint8_t> Data;
    std::uint32_t IndexFlags = 0;
    bool Indexed = true;
};

struct AviRecipe {
    ea::FourCC Handler = ea::MakeFourCC("VP60");
    std::uint32_t Scale = 1001;
    std::uint32_t Rate = 30000;
    std::uint32_t Length = 0;          // 0: the number of video chunks
    std::uint32_t SuggestedBuffer = 0; // 0: the largest video chunk
    std::uint16_t Width = 320;
    std::uint16_t Height = 240;

    bool PcmStream = false;        // a second stream: 16-bit mono PCM at 22050 Hz
    bool AudioStreamFirst = false; // the PCM stream's "strl" comes first (video then is stream 1)
    bool Junk = false;             // "JUNK" inside "hdrl" and between "hdrl" and "movi"
    bool RecLists = false;         // each video chunk opens a "LIST" "rec " holding it and what follows
    bool WithIndex = true;                     // "idx1"
    std::optional<std::size_t> IndexEntries{}; // keep only the first n index entries

    // OpenDML: a "RIFF" "AVIX" part starts at each of these chunks of Movi (ascending). Each
    // part's "movi" ends with an "ixNN" standard index of its indexed video chunks (bit 31 of a
    // size set: no key frame), the video "strl" holds an "indx" super index over them with room
    // for one entry more, and "hdrl" an "odml" list whose "dmlh" counts every video chunk; "avih"
    // and "strh" count those of the first part only, as older writers do, and "idx1" indexes the
    // first part only, as ffmpeg does.
    std::vector<std::size_t> AvixStarts{};

    std::vector<MoviChunk> Movi{};
};

std::vector<std::uint8_t> BuildAvi(const AviRecipe& recipe);

// The video chunk tag of the recipe: "00dc", or "01dc" when the audio stream comes first.
ea::FourCC VideoTag(const AviRecipe& recipe);
ea::FourCC AudioTag(const AviRecipe& recipe);
// "ix00", or "ix01" when the audio stream comes first.
ea::FourCC StandardIndexTag(const AviRecipe& recipe);

// A stand-in VP6 frame: size bytes that differ from every other frame's. Its first byte's top bit
// is clear for a key frame and set for a delta frame, as in VP6, for ffmpeg reads it so.
std::vector<std::uint8_t> FakeFrame(std::size_t number, std::size_t size, bool key);

MoviChunk VideoChunk(const AviRecipe& recipe, std::vector<std::uint8_t> data, bool key);
MoviChunk PcmChunk(const AviRecipe& recipe, std::size_t samples);

} // namespace eatest

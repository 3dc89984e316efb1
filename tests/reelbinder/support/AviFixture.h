// AVI files built in code. By default the layout is the one spoolcat writes: "hdrl" with "avih",
// the video "strl" and, with a PCM stream, the audio "strl"; then "movi"; then "idx1". Options add
// what other writers put in: "JUNK", "LIST" "rec " groups, unindexed chunks, an audio stream first.
#pragma once

#include "ea/Container.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace fixture {

inline constexpr std::uint32_t kKeyFlag = 0x10; // AVIIF_KEYFRAME
inline constexpr std::uint32_t kListFlag = 0x01; // AVIIF_LIST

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
    bool WithIndex = true;
    std::optional<std::size_t> IndexEntries{}; // keep only the first n index entries

    std::vector<MoviChunk> Movi{};
};

std::vector<std::uint8_t> BuildAvi(const AviRecipe& recipe);

// The video chunk tag of the recipe: "00dc", or "01dc" when the audio stream comes first.
ea::FourCC VideoTag(const AviRecipe& recipe);
ea::FourCC AudioTag(const AviRecipe& recipe);

// A stand-in VP6 frame: size bytes that differ from every other frame's. Its first byte's top bit
// is clear for a key frame and set for a delta frame, as in VP6, for ffmpeg reads it so.
std::vector<std::uint8_t> FakeFrame(std::size_t number, std::size_t size, bool key);

MoviChunk VideoChunk(const AviRecipe& recipe, std::vector<std::uint8_t> data, bool key);
MoviChunk PcmChunk(const AviRecipe& recipe, std::size_t samples);

} // namespace fixture

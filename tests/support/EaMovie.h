// EA container chunks for the tests: the walker that splits a movie or an audio stream file into its
// chunks, audio stream files built in code, and the movie that a conversion has to give.
#pragma once

#include "ea/Container.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace eatest {

struct EaChunk {
    ea::FourCC Id = 0;
    std::vector<std::uint8_t> Payload;

    bool operator==(const EaChunk&) const = default;
};

struct Frame {
    std::vector<std::uint8_t> Data;
    bool Key = false;

    bool operator==(const Frame&) const = default;
};

// How chunks follow one another in the bytes a walk reads.
enum class EaLayout {
    // What the movie builder writes: no pad bytes, the walk ends at four zero id bytes, a size
    // below 8 or the end, and a chunk that runs past the end is a test failure.
    Exact,
    // What spoolcat reads: a pad byte after an odd size, the walk ends at a size below 8 or at a
    // chunk that runs past the end (a cut-off file).
    Padded,
};

// Splits bytes into their chunks.
std::vector<EaChunk> ReadEaChunks(std::span<const std::uint8_t> bytes, EaLayout layout = EaLayout::Exact);

std::vector<std::uint8_t> ChunkBytes(const EaChunk& chunk);
std::vector<std::uint8_t> JoinChunks(const std::vector<EaChunk>& chunks);

// The "MV0K"/"MV0F" chunks of a movie, in order.
std::vector<Frame> MovieFrames(const std::vector<EaChunk>& chunks);

// The audio stream chunks ("SC..") of a movie, in order.
std::vector<EaChunk> AudioChunks(const std::vector<EaChunk>& chunks);

// An audio stream file's chunks: "SCHl" with the given marker ("GSTR" or "PT\0\0"), "SCCl", the
// given number of "SCDl" chunks of varied (also odd) sizes, "SCEl".
std::vector<EaChunk> MakeAudioStream(std::size_t dataChunks, ea::FourCC marker = ea::kGSTR);

// The movie of header, frames and audio (its "SCHl" first, or no audio when empty): each frame
// followed by the next audio chunk; audio chunks left over follow the last frame.
std::vector<std::uint8_t> ExpectedMovie(const ea::MovieHeader& header, const std::vector<Frame>& frames,
                                        const std::vector<EaChunk>& audio);

// Chunk ids in order, for readable failure messages: "MVhd SCHl MV0K SCCl ...".
std::string ChunkIds(const std::vector<EaChunk>& chunks);

} // namespace eatest

// The valid inputs that the malformed-input tests damage and the fuzzers start from: EA movies
// and audio streams for spoolcat, AVIs and audio stream files for the movie builder. Each is made
// by the test generators and described chunk by chunk with what each chunk must give.
#pragma once

#include "support/AviFixture.h"
#include "support/EaMovie.h"
#include "support/Files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace eatest {

// One chunk of an EA fixture and what it adds to spoolcat's output.
struct EaPart {
    std::string Id;
    Bytes Chunk;                   // as it stands in the file, pad byte included
    Bytes Frame;                   // MV0K/MV0F: the payload that goes into the AVI as it is
    bool Key = false;
    std::vector<std::int16_t> Pcm; // SCDl of a decodable stream: the samples it decodes to
};

struct EaFixture {
    std::string Name{};
    std::vector<EaPart> Parts{};
    bool Movie = false;          // the output is an AVI, else a WAV
    bool DecodableAudio = false; // media chunks wait for the SCCl count
    std::string HeaderLine{};    // what the SCHl makes spoolcat say ("unsupp audio type = 7\n"), if anything
    int Channels = 1;            // of the audio stream, and how its SCDl payloads are laid out:
    int Revision = 0;
    bool BigEndian = false;
    int SampleRate = 22050;
    int Codec = 10;

    Bytes File() const;
    // Where each chunk starts in File(), and the file's length last.
    std::vector<std::size_t> Boundaries() const;
};

// Movies and audio streams, one stream each, small enough to decode hundreds of times.
std::vector<EaFixture> EaFixtures();

// An AVI and an audio stream file, and the movie they make.
struct MuxFixture {
    std::string Name{};
    eatest::AviRecipe Recipe;
    std::vector<eatest::Frame> Frames;    // what the movie holds, key marks included
    std::vector<eatest::EaChunk> Audio;   // the audio stream file's chunks; empty: no audio

    Bytes Avi() const { return eatest::BuildAvi(Recipe); }
    Bytes AudioFile() const { return eatest::JoinChunks(Audio); }
    Bytes ExpectedMovie() const;
};

std::vector<MuxFixture> MuxFixtures();

} // namespace eatest

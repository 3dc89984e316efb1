// Test support: the programs our output is judged by. spoolcat itself (run on a file, its WAV
// or AVI read back) and mpg123 as the outside reference for Layer III, with the comparison of
// our 16-bit output against mpg123's float decode.
#pragma once

#include "support/RiffWalker.h"
#include "support/Command.h"
#include "support/Files.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace eatest {

using Pcm = std::vector<std::int16_t>;

// spoolcat run on `input` in the current directory (outputs land there).
eatest::CommandResult RunSpoolcat(const std::filesystem::path& input);

// The samples of a WAV file's data chunk; empty when there is none.
Pcm WavSamples(const std::filesystem::path& wav);

// An AVI's frames (00dc) and its audio chunks' samples (01wb), in file order.
struct AviContents {
    std::vector<eatest::Bytes> frames;
    Pcm audio;
};
AviContents ReadAvi(const std::filesystem::path& avi);

// mpg123's float decode of an MP3 (all frames, no gapless trimming), interleaved. With `channels`
// the output keeps that many channels whatever each frame has: 1 gives the left channel of
// two-channel frames, 2 doubles one-channel frames.
std::vector<float> Mpg123Decode(const std::filesystem::path& mp3, int channels = 0);

struct Deviation {
    int largest = 0;
    std::size_t at = 0; // interleaved sample index of the largest deviation
    std::size_t compared = 0;
};

// Compares our interleaved 16-bit output with the reference from its sample frame `skipFrames`
// on, the reference truncated toward zero to 16 bits. Throws when the lengths disagree.
Deviation CompareWithReference(const Pcm& ours, const std::vector<float>& reference, int channels,
                               std::size_t skipFrames);

// The largest difference between two equally long sample runs; throws when the lengths differ.
Deviation CompareSamples(const Pcm& ours, const Pcm& expected);

} // namespace eatest

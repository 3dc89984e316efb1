// The sounds that xa-quality codes: made here from a fixed seed (so that every run codes the same
// samples), read from a 16-bit WAV file (sox's synthesised sounds), or decoded from a real movie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xabench {

struct Sound {
    std::string Name;
    int Rate = 32000;
    int Channels = 2;
    std::vector<std::int16_t> Samples; // interleaved
    std::vector<std::size_t> Chunks;   // samples per channel of each chunk, in order
    bool Movie = false;                // a real movie's decoded sound, which should code back exactly
};

// The names MakeSound knows, in the order of the table.
const std::vector<std::string>& MadeSoundNames();

// A stereo sound of the given name, rate and length, chunked as a 25 fps movie paces it.
Sound MakeSound(const std::string& name, int rate, double seconds);

// A 16-bit PCM WAV file of one or two channels, chunked as a 25 fps movie; empty Samples where the
// file is not one.
Sound ReadWav(const std::string& path);

// A real movie's sound as our decoder gives it, with the movie's own chunk sizes.
Sound ReadMovie(const std::string& path);

} // namespace xabench

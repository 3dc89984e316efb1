// How many samples each audio chunk of a movie carries: chunk k holds the sound of video frame
// k, in whole 28-sample EA-XA frames, so that the running total after chunk k is the first
// multiple of 28 at or above rate x time at the end of frame k. At 32000 Hz and 25 fps that gives
// 1288 and 1260 in the pattern the real movies show, never more than one EA-XA frame ahead.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace ea::encode {

class PacingError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class ChunkPacer {
public:
    // Frames per second are frameRate / frameScale (the MVhd and AVI fields). Throws PacingError
    // for a zero rate, frame rate or scale, and for fewer than 28 or more than 2^18 samples per
    // video frame.
    ChunkPacer(std::uint32_t sampleRate, std::uint32_t frameRate, std::uint32_t frameScale);

    // Samples of the next chunk, a multiple of 28 (never 0).
    std::uint64_t Next();
    // Chunks that `total` samples make, the last one taking what is left.
    static std::uint64_t ChunkCount(std::uint64_t total, std::uint32_t sampleRate, std::uint32_t frameRate,
                                    std::uint32_t frameScale);

private:
    // Samples due by the end of the current frame: whole part and remainder in 1/frameRate.
    std::uint64_t whole_ = 0;
    std::uint64_t remainder_ = 0;
    std::uint64_t stepWhole_;
    std::uint64_t stepRemainder_;
    std::uint64_t divisor_;
    std::uint64_t done_ = 0;
};

} // namespace ea::encode

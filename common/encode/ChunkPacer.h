// How many samples each audio chunk of a movie carries: chunk k holds the sound of video frame
// k, in whole blocks of the codec (28-sample EA-XA frames, 576-sample Layer III granules), so
// that the running total after chunk k is the first whole number of blocks at or above rate x
// time at the end of frame k. At 32000 Hz and 25 fps EA-XA gives 1288 and 1260 in the pattern the
// real movies show, never more than one block ahead. A codec whose decoder drops a lead of
// samples first (Layer III: 1105) counts its blocks from before that lead.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace ea::encode {

class PacingError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The codec's unit of chunking.
struct ChunkBlocks {
    std::uint32_t Samples = 28; // samples per block
    std::uint32_t Lead = 0;     // samples the decoder drops before the first it delivers
};

inline constexpr ChunkBlocks kXaBlocks{28, 0};
inline constexpr ChunkBlocks kLayer3Blocks{576, 1105};

class ChunkPacer {
public:
    // Frames per second are frameRate / frameScale (the MVhd and AVI fields). Throws PacingError
    // for a zero rate, frame rate or scale, a block of 0 samples, and for fewer than 28 or more
    // than 2^18 samples per video frame.
    ChunkPacer(std::uint32_t sampleRate, std::uint32_t frameRate, std::uint32_t frameScale,
               ChunkBlocks blocks = kXaBlocks);

    // Samples delivered by the next chunk: whole blocks (less the lead in the first chunk). Never
    // 0 when a video frame lasts at least one block.
    std::uint64_t Next();
    // Chunks that `total` samples make, the last one taking what is left.
    static std::uint64_t ChunkCount(std::uint64_t total, std::uint32_t sampleRate, std::uint32_t frameRate,
                                    std::uint32_t frameScale, ChunkBlocks blocks = kXaBlocks);

private:
    // Samples due by the end of the current frame: whole part and remainder in 1/frameRate.
    std::uint64_t whole_ = 0;
    std::uint64_t remainder_ = 0;
    std::uint64_t stepWhole_;
    std::uint64_t stepRemainder_;
    std::uint64_t divisor_;
    std::uint64_t block_;
    std::uint64_t done_; // blocks' samples handed out, lead included
};

} // namespace ea::encode

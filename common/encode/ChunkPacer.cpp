#include "encode/ChunkPacer.h"

#include "codec/eaxa/XaPredictor.h"

namespace ea::encode {

ChunkPacer::ChunkPacer(std::uint32_t sampleRate, std::uint32_t frameRate, std::uint32_t frameScale)
{
    if (sampleRate == 0 || frameRate == 0 || frameScale == 0)
        throw PacingError("audio chunks need a sample rate and a frame rate above 0");
    // Samples per video frame: sampleRate * frameScale / frameRate, kept exact as a whole part
    // and a remainder (both products fit 64 bits).
    const std::uint64_t perFrame = std::uint64_t{sampleRate} * frameScale;
    // At least one EA-XA frame per video frame, and no chunk so long that its coding needs much
    // memory (2^18 samples: 6 seconds at 44100 Hz).
    if (perFrame < std::uint64_t{eaxa::kFrameSamples} * frameRate)
        throw PacingError("the frame rate is too high for the sample rate: a chunk needs 28 samples or more");
    if (perFrame > (std::uint64_t{1} << 18) * frameRate)
        throw PacingError("the frame rate is too low for the sample rate: a chunk would hold over 262144 samples");
    divisor_ = frameRate;
    stepWhole_ = perFrame / divisor_;
    stepRemainder_ = perFrame % divisor_;
}

std::uint64_t ChunkPacer::Next()
{
    whole_ += stepWhole_;
    remainder_ += stepRemainder_;
    if (remainder_ >= divisor_) {
        remainder_ -= divisor_;
        ++whole_;
    }
    // The first multiple of 28 at or above whole_ + remainder_ / divisor_.
    constexpr std::uint64_t frame = eaxa::kFrameSamples;
    const std::uint64_t due = remainder_ == 0 ? (whole_ + frame - 1) / frame * frame : (whole_ / frame + 1) * frame;
    const std::uint64_t n = due > done_ ? due - done_ : 0;
    done_ += n;
    return n;
}

std::uint64_t ChunkPacer::ChunkCount(std::uint64_t total, std::uint32_t sampleRate, std::uint32_t frameRate,
                                     std::uint32_t frameScale)
{
    ChunkPacer pacer(sampleRate, frameRate, frameScale);
    std::uint64_t chunks = 0;
    // Every chunk adds 28 samples or more.
    for (std::uint64_t done = 0; done < total; ++chunks)
        done += pacer.Next();
    return chunks;
}

} // namespace ea::encode

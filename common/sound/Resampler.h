// Sample-rate conversion through libsoxr (its high-quality setting), fed in pieces; gives out
// exactly round(frames x out / in) samples per channel in all, so that a stream's length is known
// before it is coded. Each call fills at most the output block it is given, whatever the ratio of
// the rates, so memory stays the same for any rate change.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace ea::sound {

class Resampler {
public:
    // Throws std::runtime_error when libsoxr refuses the rates.
    Resampler(int inRate, int outRate, int channels, std::uint64_t inFrames);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    std::uint64_t OutFrames() const noexcept { return outFrames_; }

    struct Step {
        std::size_t Used = 0; // input frames taken; the rest goes into the next call
        std::size_t Made = 0; // output frames written
    };

    // Resamples interleaved input into `out` (both whole frames), never more than `out` holds nor
    // past OutFrames in all. An empty `in` means that the input has ended: what the filter still
    // holds comes out, then silence up to OutFrames; Made is 0 once all is given out.
    Step Process(std::span<const double> in, std::span<double> out);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::size_t channels_;
    std::uint64_t outFrames_;
    std::uint64_t given_ = 0;
    bool drained_ = false;
};

} // namespace ea::sound

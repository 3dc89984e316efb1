// Sample-rate conversion through libsoxr (its high-quality setting), fed in pieces; gives out
// exactly round(frames x out / in) samples per channel in all, so that a stream's length is known
// before it is coded.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ea::sound {

class Resampler {
public:
    // Throws std::runtime_error when libsoxr refuses the rates.
    Resampler(int inRate, int outRate, int channels, std::uint64_t inFrames);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    std::uint64_t OutFrames() const noexcept { return outFrames_; }

    // Takes interleaved input (empty at the end of the input) and appends the output it gives to
    // out, never past OutFrames in all; at the end it pads with silence up to OutFrames.
    void Process(std::span<const double> in, std::vector<double>& out);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    int channels_;
    std::uint64_t outFrames_;
    std::uint64_t given_ = 0;
    std::vector<double> block_;
};

} // namespace ea::sound

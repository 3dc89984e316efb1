/*
 * Resamples interleaved doubles through libsoxr's high-quality setting, fed piece by piece. The
 * constructor fixes the total output length. Each Process call is capped by the output block and
 * by what remains of that total. Once an empty input makes soxr give nothing more, the rest is
 * filled with silence. Handle owns the soxr instance and deletes it.
 */
#include "sound/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ea::sound {

struct Resampler::Handle {
    soxr_t Soxr = nullptr;
    ~Handle()
    {
        if (Soxr != nullptr)
            soxr_delete(Soxr);
    }
};

// The total output rounds to the nearest frame: 3 frames from 44100 to 48000 Hz give (144000 +
// 22050) / 44100 = 3.
Resampler::Resampler(int inRate, int outRate, int channels, std::uint64_t inFrames)
    : handle_(std::make_unique<Handle>()), channels_(static_cast<std::size_t>(channels)),
      outFrames_((inFrames * static_cast<std::uint64_t>(outRate) + static_cast<std::uint64_t>(inRate) / 2) /
                 static_cast<std::uint64_t>(inRate))
{
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    handle_->Soxr = soxr_create(inRate, outRate, static_cast<unsigned>(channels), &error, &io, &quality, nullptr);
    if (error != nullptr)
        throw std::runtime_error(std::string("resampling from ") + std::to_string(inRate) + " to " +
                                 std::to_string(outRate) + " Hz: " + error);
}

Resampler::~Resampler() = default;

Resampler::Step Resampler::Process(std::span<const double> in, std::span<double> out)
{
    // Frames this call may write: the smaller of the block's whole frames and those still owed, so
    // neither is overrun.
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(out.size() / channels_, outFrames_ - given_));
    const std::size_t inFrames = in.size() / channels_;
    // Input past the length asked for is not needed.
    if (room == 0)
        return {inFrames, 0};
    std::size_t used = 0;
    std::size_t made = 0;
    if (!drained_) {
        // soxr takes input only while it has room for the output it makes.
        const soxr_error_t error =
            soxr_process(handle_->Soxr, in.empty() ? nullptr : in.data(), inFrames, &used, out.data(), room, &made);
        if (error != nullptr)
            throw std::runtime_error(std::string("resampling: ") + error);
        // Once the flushed filter gives nothing, soxr is not called again.
        drained_ = in.empty() && made == 0;
    }
    if (drained_) {
        made = room;
        std::fill_n(out.begin(), made * channels_, 0.0);
    }
    given_ += made;
    return {used, made};
}

} // namespace ea::sound

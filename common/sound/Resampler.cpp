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

Resampler::Resampler(int inRate, int outRate, int channels, std::uint64_t inFrames)
    : handle_(std::make_unique<Handle>()), channels_(channels),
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
    block_.resize(4096 * static_cast<std::size_t>(channels));
}

Resampler::~Resampler() = default;

void Resampler::Process(std::span<const double> in, std::vector<double>& out)
{
    const auto ch = static_cast<std::size_t>(channels_);
    const std::size_t inFrames = in.size() / ch;
    std::size_t used = 0;
    const bool flush = in.empty();
    // soxr takes input only while it has room for output: run until the input is used (or, at the
    // end, until it gives nothing more).
    for (int guard = 0; guard < 1 << 20; ++guard) {
        std::size_t inDone = 0;
        std::size_t outDone = 0;
        const soxr_error_t error = soxr_process(handle_->Soxr, flush ? nullptr : in.data() + used * ch, inFrames - used,
                                                &inDone, block_.data(), block_.size() / ch, &outDone);
        if (error != nullptr)
            throw std::runtime_error(std::string("resampling: ") + error);
        used += inDone;
        const std::uint64_t take = std::min<std::uint64_t>(outDone, outFrames_ - given_);
        out.insert(out.end(), block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(take * ch));
        given_ += take;
        if (flush ? outDone == 0 : used == inFrames && outDone < block_.size() / ch)
            break;
    }
    if (flush && given_ < outFrames_) {
        out.insert(out.end(), static_cast<std::size_t>(outFrames_ - given_) * ch, 0.0);
        given_ = outFrames_;
    }
}

} // namespace ea::sound

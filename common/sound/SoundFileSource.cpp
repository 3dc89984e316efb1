#include "sound/SoundFileSource.h"

#include "sound/SoundError.h"

#include <algorithm>

namespace ea::sound {

namespace {

constexpr std::size_t kBlockFrames = 4096;

} // namespace

SoundFileSource::SoundFileSource(const std::string& name, const SoundOptions& options)
    : file_(name), rate_(options.SampleRate > 0 ? options.SampleRate : file_.SampleRate()), frames_(file_.Frames()),
      convert_(options.Dither && !file_.Exact16())
{
    if (file_.Channels() > kMaxStreamChannels)
        throw SoundFileError(name, "has " + std::to_string(file_.Channels()) + " channels; an EA audio stream holds at most " +
                                       std::to_string(kMaxStreamChannels));
    if (rate_ != file_.SampleRate()) {
        try {
            resampler_.emplace(file_.SampleRate(), rate_, file_.Channels(), file_.Frames());
        } catch (const std::runtime_error& e) {
            throw SoundFileError(name, e.what());
        }
        frames_ = resampler_->OutFrames();
        if (frames_ == 0)
            throw SoundFileError(name, "holds no sound at " + std::to_string(rate_) + " Hz");
    }
    input_.resize(kBlockFrames * static_cast<std::size_t>(file_.Channels()));
}

bool SoundFileSource::Fill()
{
    const auto ch = static_cast<std::size_t>(file_.Channels());
    pending_.clear();
    pendingAt_ = 0;
    while (pending_.empty() && !ended_) {
        // The file may hold fewer samples than it announced (or more): the reads stop at the
        // announced length, and a shortfall becomes silence.
        std::size_t got = 0;
        if (read_ < file_.Frames()) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, file_.Frames() - read_));
            got = file_.Read(std::span(input_).first(want * ch));
            read_ += got;
        }
        if (got == 0 && read_ < file_.Frames()) {
            std::fill(input_.begin(), input_.end(), 0.0);
            got = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockFrames, file_.Frames() - read_));
            read_ += got;
        }
        if (resampler_) {
            resampler_->Process(std::span(input_).first(got * ch), pending_);
            ended_ = got == 0;
        } else {
            pending_.assign(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(got * ch));
            ended_ = got == 0;
        }
    }
    return !pending_.empty();
}

std::size_t SoundFileSource::Read(std::span<std::int16_t> interleaved)
{
    const auto ch = static_cast<std::size_t>(file_.Channels());
    std::size_t written = 0;
    const std::size_t want = interleaved.size() / ch;
    while (written < want && delivered_ < frames_) {
        if (pendingAt_ == pending_.size() && !Fill())
            break;
        const std::size_t take = std::min({want - written, (pending_.size() - pendingAt_) / ch,
                                           static_cast<std::size_t>(frames_ - delivered_)});
        convert_.Convert(std::span(pending_).subspan(pendingAt_, take * ch), interleaved.subspan(written * ch, take * ch));
        pendingAt_ += take * ch;
        written += take;
        delivered_ += take;
    }
    return written;
}

} // namespace ea::sound

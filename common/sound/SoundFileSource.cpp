/*
 * Turns a sound file into interleaved 16-bit frames at the rate asked for. The constructor checks
 * channels and rates, measures the file, and sets up a resampler only when the rates differ, so
 * frames_ is fixed before any read. Read hands out slices of pending_; Fill refills pending_
 * either straight from ReadFile or by passing input_ through the resampler. ReadFile counts read_
 * against the measured length and records in vanished_ what the file no longer gives.
 */
#include "sound/SoundFileSource.h"

#include "sound/SoundError.h"

#include "encode/StreamEncoder.h"

#include <algorithm>
#include <stdexcept>

namespace ea::sound {

namespace {

// Frames per block: it sizes input_ and pending_ per channel and caps each conversion step in
// Read.
constexpr std::size_t kBlockFrames = 4096;

bool RateTaken(int rate) { return rate >= kMinSampleRate && rate <= kMaxSampleRate; }

const std::string kRatesTaken =
    "sample rates of " + std::to_string(kMinSampleRate) + " to " + std::to_string(kMaxSampleRate) + " Hz are taken";

} // namespace

SoundFileSource::SoundFileSource(const std::string& name, const SoundOptions& options)
    : SoundFileSource(SoundFile(name), options)
{
}

SoundFileSource::SoundFileSource(SoundFile file, const SoundOptions& options)
    : file_(std::move(file)), rate_(options.SampleRate > 0 ? options.SampleRate : file_.SampleRate()), frames_(0),
      convert_(options.Dither && !file_.Exact16())
{
    const std::string& name = file_.Name();
    if (file_.Channels() > kMaxStreamChannels)
        throw SoundFileError(name, "has " + std::to_string(file_.Channels()) + " channels; an EA audio stream holds at most " +
                                       std::to_string(kMaxStreamChannels));
    if (!RateTaken(file_.SampleRate()))
        throw SoundFileError(name, "has a sample rate of " + std::to_string(file_.SampleRate()) + " Hz; " + kRatesTaken);
    // Both rates must lie in range before the division below, so rate_ is never 0 there.
    if (!RateTaken(rate_))
        throw SoundFileError(name, "cannot be made into " + std::to_string(rate_) + " Hz: " + kRatesTaken);
    // The most the stream can count, at the file's rate: a longer file is not read to its end.
    const std::uint64_t most = encode::kMaxStreamSamples * static_cast<std::uint64_t>(file_.SampleRate()) /
                               static_cast<std::uint64_t>(rate_);
    // Going from 44100 Hz to 22050 Hz, for example, most is twice kMaxStreamSamples, because each
    // file frame yields half an output frame.
    length_ = file_.Measure(most);
    if (length_.Frames > most) {
        const std::string at = rate_ != file_.SampleRate() ? " at " + std::to_string(rate_) + " Hz" : "";
        throw SoundFileError(name, "holds more than " + std::to_string(most) +
                                       " samples per channel, more than an EA audio stream can count" + at);
    }
    frames_ = length_.Frames;
    if (rate_ != file_.SampleRate()) {
        try {
            resampler_.emplace(file_.SampleRate(), rate_, file_.Channels(), length_.Frames);
        } catch (const std::runtime_error& e) {
            throw SoundFileError(name, e.what());
        }
        // From here the output length is the resampler's count, and Read never delivers beyond it.
        frames_ = resampler_->OutFrames();
        if (frames_ == 0)
            throw SoundFileError(name, "holds no sound at " + std::to_string(rate_) + " Hz");
    }
    // pending_ has the same size, so that without a resampler ReadFile fills it with up to
    // kBlockFrames frames.
    input_.resize(kBlockFrames * static_cast<std::size_t>(file_.Channels()));
    pending_.resize(input_.size());
}

std::size_t SoundFileSource::ReadFile(std::span<double> into)
{
    if (read_ >= length_.Frames)
        return 0;
    const auto ch = static_cast<std::size_t>(file_.Channels());
    // The read is bounded by the span's room in frames and by what is left of the measured length;
    // for example, 2 channels, 8192 doubles and 1000 frames left give 1000.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(into.size() / ch, length_.Frames - read_));
    const std::size_t got = file_.Read(into.first(want * ch));
    // Nothing read before the measured end means the file shrank: the rest is counted as vanished,
    // and read_ is set to the end so later calls return 0.
    if (got == 0) {
        vanished_ = length_.Frames - read_;
        read_ = length_.Frames;
    }
    read_ += got;
    return got;
}

bool SoundFileSource::Fill()
{
    const auto ch = static_cast<std::size_t>(file_.Channels());
    pendingAt_ = 0;
    pendingFrames_ = 0;
    // Counts passes within one Fill that neither use input nor make output; a third such pass
    // throws instead of looping forever.
    int idle = 0;
    while (pendingFrames_ == 0 && !ended_) {
        if (!resampler_) {
            pendingFrames_ = ReadFile(pending_);
            ended_ = pendingFrames_ == 0;
            continue;
        }
        // A new block is read only after the resampler has taken all of the current one.
        if (inputAt_ == inputFrames_ && !inputEnded_) {
            inputFrames_ = ReadFile(input_);
            inputAt_ = 0;
            inputEnded_ = inputFrames_ == 0;
        }
        // An empty piece, once the file has ended, lets the resampler give out what it holds.
        const auto in = std::span<const double>(input_).subspan(inputAt_ * ch, (inputFrames_ - inputAt_) * ch);
        const Resampler::Step step = resampler_->Process(in, pending_);
        inputAt_ += step.Used;
        pendingFrames_ = step.Made;
        // After the input has ended, a step that makes nothing means the resampler is drained.
        if (inputEnded_ && step.Made == 0)
            ended_ = true;
        else if (step.Used == 0 && step.Made == 0 && ++idle > 2)
            throw SoundFileError(file_.Name(), "resampling makes no progress");
    }
    return pendingFrames_ > 0;
}

std::size_t SoundFileSource::Read(std::span<std::int16_t> interleaved)
{
    const auto ch = static_cast<std::size_t>(file_.Channels());
    std::size_t written = 0;
    const std::size_t want = interleaved.size() / ch;
    while (written < want && delivered_ < frames_) {
        if (pendingAt_ == pendingFrames_ && !Fill())
            break;
        // Capping at what is left of frames_ keeps the total at frames_ even if the resampler
        // makes more.
        const auto left = static_cast<std::size_t>(std::min<std::uint64_t>(frames_ - delivered_, kBlockFrames));
        const std::size_t take = std::min({want - written, pendingFrames_ - pendingAt_, left});
        convert_.Convert(std::span<const double>(pending_).subspan(pendingAt_ * ch, take * ch),
                         interleaved.subspan(written * ch, take * ch));
        pendingAt_ += take;
        written += take;
        delivered_ += take;
    }
    return written;
}

} // namespace ea::sound

// A sound file made into an EA audio stream file (.asf/.dat): read, converted, coded and written
// through an output that appears only once complete, so that a failure leaves no file behind and
// an existing file untouched. What tonesmith-cli and the Tonesmith window run.
#pragma once

#include "encode/StreamEncoder.h"
#include "sound/SoundFileSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ea::sound {

struct EncodeJob {
    std::string Input;  // UTF-8 names
    std::string Output;
    SoundOptions Sound;
    encode::StreamSettings Stream;
};

struct EncodeSummary {
    int Channels = 0;
    int SampleRate = 0;
    std::uint64_t Samples = 0;    // per channel
    std::uint64_t DataChunks = 0;
    SoundLength Input;            // the input's length at its own rate: held and announced
    int InputRate = 0;
    std::uint64_t Vanished = 0;   // SoundFileSource::Vanished
};

// Called after each chunk with the samples coded so far and in all.
using EncodeProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Whether this build writes codec-23 streams.
bool HaveLayer3Encoder() noexcept;

// The stream encoder of settings.Codec over the source: EA-XA (10) or Layer III (23, where the
// build has libmp3lame). Throws encode::StreamError for what the stream cannot carry and for a
// codec the build lacks.
std::unique_ptr<encode::StreamEncoder> MakeStreamEncoder(encode::SampleSource& source,
                                                         const encode::StreamSettings& settings);

// Codes the file with the codec of job.Stream.Codec. Throws SoundFileError (the input),
// encode::StreamError (what the stream cannot carry, a codec the build lacks) or io::FileError
// (the output; also an output that is the input, through a link too, which is never replaced).
EncodeSummary EncodeSoundFile(const EncodeJob& job, const EncodeProgress& progress = {});

} // namespace ea::sound

/*
 * Picks the stream encoder for the codec asked for and drives a whole encode. The source is opened
 * and measured, then the encoder pulls samples from it chunk by chunk. Each chunk goes to an
 * atomic output, which is committed only after the last one.
 */
#include "sound/SoundToStream.h"

#include "encode/EaxaStreamEncoder.h"
#include "io/AtomicOutputFile.h"
#include "io/FileError.h"
#include "platform/Utf8.h"

#ifdef EAT_LAYER3_OUT
#include "encode/Layer3StreamEncoder.h"
#endif

#include <filesystem>
#include <memory>
#include <string>

namespace ea::sound {

std::unique_ptr<encode::StreamEncoder> MakeStreamEncoder(encode::SampleSource& source,
                                                         const encode::StreamSettings& s)
{
    // Codec 23 is available only when EAT_LAYER3_OUT is defined; otherwise it throws.
    if (s.Codec == kCodecMpeg) {
#ifdef EAT_LAYER3_OUT
        return std::make_unique<encode::Layer3StreamEncoder>(source, s);
#else
        throw encode::StreamError("codec 23 is not built in: this build has no Layer III encoder (it was made "
                                  "without libmp3lame)");
#endif
    }
    if (s.Codec != kCodecEAXA)
        throw encode::StreamError("codec " + std::to_string(s.Codec) + " is not one the encoder writes (10 or 23)");
    return std::make_unique<encode::EaxaStreamEncoder>(source, s);
}

bool HaveLayer3Encoder() noexcept
{
#ifdef EAT_LAYER3_OUT
    return true;
#else
    return false;
#endif
}

EncodeSummary EncodeSoundFile(const EncodeJob& job, const EncodeProgress& progress)
{
    std::error_code ec;
    // The error_code form does not throw; when the output does not exist yet it returns false, and
    // encoding goes on.
    if (std::filesystem::equivalent(utf8::ToPath(job.Output), utf8::ToPath(job.Input), ec))
        throw io::FileError(io::FileOperation::Replace, job.Output, "it is the input '" + job.Input + "'");
    // The input is measured and the encoder built before the output is opened, so a bad input or
    // codec throws first.
    SoundFileSource source(job.Input, job.Sound);
    const std::unique_ptr<encode::StreamEncoder> encoder = MakeStreamEncoder(source, job.Stream);
    io::AtomicOutputFile out(job.Output);
    for (auto chunk = encoder->NextChunk(); !chunk.empty(); chunk = encoder->NextChunk()) {
        out.Write(chunk);
        if (progress)
            progress(encoder->SamplesDone(), encoder->TotalSamples());
    }
    // If anything above throws, Commit is never reached.
    out.Commit();
    // Vanished is read only now, because it is known only at the end.
    return {source.Channels(), source.SampleRate(), encoder->TotalSamples(), encoder->DataChunks(),
            source.InputLength(), source.InputRate(), source.Vanished()};
}

} // namespace ea::sound

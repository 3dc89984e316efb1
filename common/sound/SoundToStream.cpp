#include "sound/SoundToStream.h"

#include "io/AtomicOutputFile.h"

namespace ea::sound {

EncodeSummary EncodeSoundFile(const EncodeJob& job, const EncodeProgress& progress)
{
    SoundFileSource source(job.Input, job.Sound);
    encode::EaxaStreamEncoder encoder(source, job.Stream);
    io::AtomicOutputFile out(job.Output);
    for (auto chunk = encoder.NextChunk(); !chunk.empty(); chunk = encoder.NextChunk()) {
        out.Write(chunk);
        if (progress)
            progress(encoder.SamplesDone(), encoder.TotalSamples());
    }
    out.Commit();
    return {source.Channels(), source.SampleRate(), encoder.TotalSamples(), encoder.DataChunks()};
}

} // namespace ea::sound

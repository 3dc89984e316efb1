// WAV writer, and the WAVEFORMATEX that the AVI's audio stream shares with it.
#include "writers/WavWriter.h"

#include "riff/Wave.h"

namespace spoolcat {

namespace {

std::uint32_t U32(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::uint16_t U16(std::int32_t v) { return static_cast<std::uint16_t>(v); }

} // namespace

void WriteWaveFormat(File& file, const PcmFormat& format)
{
    ea::riff::WaveFormat f;
    f.Channels = U16(format.Channels);
    f.SamplesPerSec = U32(format.SampleRate);
    f.BlockAlign = U16((format.BitsPerSample >> 3) * format.Channels);
    f.AvgBytesPerSec = f.BlockAlign * U32(format.SampleRate);
    f.BitsPerSample = U16(format.BitsPerSample);
    file.Write(ea::riff::ToBytes(f));
}

WavWriter::WavWriter(const std::string& fileName, const PcmFormat& format, std::int64_t limit)
    : Output(fileName), OutputFile(Output.Stream())
{
    // A failure on the way leaves no file: the temporary one goes with Output.
    OutputFile.SetWriteLimit(limit);
    RiffList.emplace();
    RiffList->StartRiff(OutputFile, ea::riff::kWAVE);
    TRIFFChunk fmt(OutputFile, ea::riff::kFmt);
    WriteWaveFormat(OutputFile, format);
    fmt.Finish(OutputFile);
    DataChunk.emplace(OutputFile, ea::riff::kData);
}

void WavWriter::AppendPcm(std::span<const std::uint8_t> pcm)
{
    OutputFile.Write(pcm);
    PcmBytesWritten += pcm.size();
}

void WavWriter::Flush()
{
    OutputFile.Flush();
}

void WavWriter::Finish()
{
    if (DataChunk) {
        DataChunk->Finish(OutputFile);
        DataChunk.reset();
    }
    if (RiffList) {
        RiffList->Finish(OutputFile);
        RiffList.reset();
    }
    Output.Commit();
}

void WavWriter::Abandon() noexcept
{
    if (PcmBytesWritten == 0)
        return;
    try {
        Finish();
    } catch (...) {
        // It cannot be finished: the temporary file goes with Output.
    }
}

} // namespace spoolcat

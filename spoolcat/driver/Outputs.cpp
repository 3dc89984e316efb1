// Output lifecycle of one stream: at most one file, opened once the headers it needs are read.
// The writers take the state's values as formats; their failures become the run's.
#include "driver/Outputs.h"

#include "driver/AVISaver.h"
#include "driver/RunError.h"
#include "writers/OutputError.h"

#include <iostream>

namespace spoolcat {

namespace {

// Runs a writer's operation, its own failure turned into the run's.
template <class Operation>
void AsRun(Operation&& operation)
{
    try {
        operation();
    } catch (const OutputError& e) {
        throw RunError(e.what());
    }
}

VideoFormat VideoOf(const TAVISaver& s)
{
    return {s.FrameRate, s.FrameScale, s.FrameTop, s.FrameLeft, s.FrameHeight, s.FrameWidth, s.MaxFrameSize,
            s.FrameCount};
}

PcmFormat PcmOf(const TAVISaver& s)
{
    return {s.Channels, s.BitsPerSample, s.SampleRate, s.SampleCount};
}

} // namespace

void OpenAvi(TAVISaver& s)
{
    s.FrameCount = std::max(s.FrameCount, 0);
    s.AudioChunkCount = std::max(s.AudioChunkCount, 0);
    const std::optional<PcmFormat> audio = s.AudioSupported ? std::optional(PcmOf(s)) : std::nullopt;
    AsRun([&] {
        s.Avi.emplace(s.BaseName + ".avi", VideoOf(s), audio, std::int64_t{s.FrameCount} + s.AudioChunkCount,
                      s.OutputLimit);
    });
    s.OutputsOpen = true;
    s.AviOutput = true;
}

void OpenWav(TAVISaver& s)
{
    AsRun([&] { s.Wav.emplace(s.BaseName + ".wav", PcmOf(s), s.OutputLimit); });
    s.OutputsOpen = true;
}

void AddVideoFrame(TAVISaver& s, std::span<const std::uint8_t> payload, bool key)
{
    AsRun([&] { s.Avi->AddVideoFrame(payload, key); });
}

void AddAudioChunk(TAVISaver& s)
{
    AsRun([&] { s.Avi->AddAudioChunk(PcmBytes(s)); });
}

void AppendPcm(TAVISaver& s)
{
    s.Wav->AppendPcm(PcmBytes(s));
}

void FinishFile(TAVISaver& s)
{
    if (s.Avi) {
        s.Avi->Finish();
        s.Avi.reset();
    }
    if (s.Wav) {
        s.Wav->Finish();
        s.Wav.reset();
    }
}

void AbandonFile(TAVISaver& s) noexcept
{
    if (s.Avi)
        s.Avi->Abandon();
    if (s.Wav)
        s.Wav->Abandon();
}

void OpenOutputs(TAVISaver& s)
{
    if (s.OutputsOpen)
        return;
    s.PcmBuffer.clear();
    s.PcmSize = 0;
    if (s.HasVideo)
        OpenAvi(s);
    else if (s.AudioSupported)
        OpenWav(s);
    else
        return;
    // The headers go out before the run says it is under way: an output that cannot be written
    // fails here, not some way into the movie.
    if (s.Avi)
        s.Avi->Flush();
    else
        s.Wav->Flush();
    std::cout << "Processing..." << std::flush;
}

void CloseOutputs(TAVISaver& s)
{
    if (!s.OutputsOpen)
        return;
    FinishFile(s);
    s.PcmBuffer = {};
    s.PcmSize = 0;
    std::cout << " Done!" << std::endl;
}

void AbandonOutputs(TAVISaver& s) noexcept
{
    AbandonFile(s);
}

} // namespace spoolcat

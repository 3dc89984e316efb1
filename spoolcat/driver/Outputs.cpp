// Output lifecycle of one stream: at most one file, opened once the headers it needs are read.
// The writers take the state's values as formats; their failures become the run's.
#include "driver/Outputs.h"

#include "driver/AVISaver.h"
#include "driver/RunError.h"
#include "driver/RunOutputs.h"
#include "platform/Utf8.h"
#include "writers/OutputError.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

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
    // What could not be put in place goes now, not when the state goes.
    s.Avi.reset();
    s.Wav.reset();
}

namespace {

// An output is never written over an input of the run, also not through a link to it, nor over one
// that an earlier stream of the run wrote: either ends the file's run. With NoOverwrite one that
// exists is left alone, with a note.
bool MayWrite(const TAVISaver& s, const std::string& target)
{
    if (s.RunWritten != nullptr)
        if (const auto first = s.RunWritten->WrittenBy(target))
            throw RunError("will not write '" + target + "' again: it is the output of '" + *first +
                           "' in this run");
    const std::filesystem::path path = ea::utf8::ToPath(target);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return true;
    for (const std::string& input : s.RunInputs)
        if (std::filesystem::equivalent(path, ea::utf8::ToPath(input), ec))
            throw RunError("will not write '" + target + "': it is the input '" + input + "'");
    if (!s.NoOverwrite)
        return true;
    if (!s.Quiet)
        std::cout << "Skipped: '" << target << "' is there already." << std::endl;
    return false;
}

void NoteWritten(TAVISaver& s, const std::string& target)
{
    if (s.RunWritten != nullptr)
        s.RunWritten->Add(target, s.InputName);
}

} // namespace

void OpenOutputs(TAVISaver& s)
{
    if (s.OutputsOpen || s.Skipped)
        return;
    s.PcmBuffer.clear();
    s.PcmSize = 0;
    if (!s.HasVideo && !s.AudioSupported)
        return;
    // A movie gives its AVI, and its sound as a WAV too when asked; an audio stream its WAV.
    const std::string aviName = s.BaseName + ".avi", wavName = s.BaseName + ".wav";
    const bool avi = s.HasVideo && MayWrite(s, aviName);
    const bool wav = s.AudioSupported && (!s.HasVideo || s.WavBeside) && MayWrite(s, wavName);
    if (!avi && !wav) {
        s.Skipped = true; // every output the stream has is there already
        return;
    }
    if (avi) {
        OpenAvi(s);
        NoteWritten(s, aviName);
    }
    if (wav) {
        OpenWav(s);
        NoteWritten(s, wavName);
    }
    // The headers go out before the run says it is under way: an output that cannot be written
    // fails here, not some way into the movie.
    if (s.Avi)
        s.Avi->Flush();
    if (s.Wav)
        s.Wav->Flush();
    if (!s.Quiet)
        std::cout << "Processing..." << std::flush;
}

void CloseOutputs(TAVISaver& s)
{
    if (!s.OutputsOpen)
        return;
    FinishFile(s);
    s.PcmBuffer = {};
    s.PcmSize = 0;
    if (!s.Quiet)
        std::cout << " Done!" << std::endl;
}

void AbandonOutputs(TAVISaver& s) noexcept
{
    AbandonFile(s);
}

} // namespace spoolcat

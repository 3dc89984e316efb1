// A stream's output, driven from its state: which file it is (an AVI, a WAV or none), when it is
// opened and closed, what the console says about it, and the state's frames and PCM into it.
#pragma once

#include <cstdint>
#include <span>

namespace spoolcat {

class TAVISaver;

// Opens the AVI (movie header seen) or else the WAV (decodable audio), unless one is open, and
// writes "Processing..."; a stream with neither opens nothing and writes nothing.
void OpenOutputs(TAVISaver& state);
// Finishes the open output and writes " Done!".
void CloseOutputs(TAVISaver& state);
// After a failure: finishes the open output as far as it can, silently; never throws.
void AbandonOutputs(TAVISaver& state) noexcept;

// Creates BaseName.avi from the state's movie and audio headers, with index room for FrameCount
// + AudioChunkCount entries (each negative count made 0 in the state first).
void OpenAvi(TAVISaver& state);
// Creates BaseName.wav for the state's audio.
void OpenWav(TAVISaver& state);
// One frame, unchanged, into the AVI.
void AddVideoFrame(TAVISaver& state, std::span<const std::uint8_t> payload, bool key);
// The PCM hand-over as one audio chunk of the AVI.
void AddAudioChunk(TAVISaver& state);
// The PCM hand-over appended to the WAV's data.
void AppendPcm(TAVISaver& state);
// Finishes the open output (sizes, the AVI's index) and closes it.
void FinishFile(TAVISaver& state);
// After a failure: finishes what it can of the open output and closes it; never throws.
void AbandonFile(TAVISaver& state) noexcept;

} // namespace spoolcat

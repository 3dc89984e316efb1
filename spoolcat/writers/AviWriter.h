// The AVI output: a VP6 video stream, an optional 16-bit PCM audio stream, the "movi" list with
// the frames copied byte for byte and the decoded audio, and an "idx1" index.
#pragma once

#include <cstdint>
#include <span>

namespace spoolcat {

class TAVISaver;

// Creates BaseName.avi and writes everything up to the start of the "movi" list.
void OpenAvi(TAVISaver& state);
// Writes one "00dc" chunk and its index entry (flags 16 for a key frame).
void AddVideoFrame(TAVISaver& state, std::span<const std::uint8_t> payload, bool key);
// Writes the PCM hand-over as one "01wb" chunk and its index entry.
void AddAudioChunk(TAVISaver& state);
// The 18-byte WAVEFORMATEX of the state's audio, at the current position.
void WriteWaveFormat(TAVISaver& state);
// Finishes the open lists and chunks, writes the index and closes the file (AVI or WAV).
void FinishFile(TAVISaver& state);
// After a failure: finishes what it can of the open output and closes it; never throws.
void AbandonFile(TAVISaver& state) noexcept;

} // namespace spoolcat

// The WAV output of an audio-only stream: "fmt " with an 18-byte WAVEFORMATEX, then one "data"
// chunk that every decoded audio chunk is appended to.
#pragma once

namespace spoolcat {

class TAVISaver;

// Creates BaseName.wav and writes everything up to the first PCM byte.
void OpenWav(TAVISaver& state);
// Appends the PCM hand-over to the "data" chunk.
void AppendPcm(TAVISaver& state);

} // namespace spoolcat

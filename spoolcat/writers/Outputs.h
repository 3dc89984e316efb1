// When a stream's output is opened and closed, and what the console says about it.
#pragma once

namespace spoolcat {

class TAVISaver;

// Opens the AVI (movie header seen) or else the WAV (decodable audio), unless one is open, and
// writes "Processing..."; a stream with neither opens nothing and writes nothing.
void OpenOutputs(TAVISaver& state);
// Finishes the open output and writes " Done!".
void CloseOutputs(TAVISaver& state);
// After a failure: finishes the open output as far as it can, silently; never throws.
void AbandonOutputs(TAVISaver& state) noexcept;

} // namespace spoolcat

// Temporary files that must not outlive an interrupted run. Outputs in the making register their
// temporary files here; when Ctrl-C, a kill (SIGTERM), a closed terminal (SIGHUP), SIGQUIT or a
// broken pipe ends the process (on Windows: a console control event), the handler removes every
// registered file and the process then ends as the signal would have ended it.
//
// The registry is fixed storage written with atomic flags: the handler allocates nothing, calls only
// unlink, sigaction and raise, and may run on any thread while others register and unregister.
#pragma once

#include <string>

namespace ea::platform {

class OutputFolder;

// Registers the file `name` of the folder (which must stay open until it is unregistered). Returns
// the registration, or -1 when the registry is full or the name does not fit it: the file is then
// not removed on an interruption.
int RegisterTemporary(const OutputFolder& folder, const std::string& name) noexcept;
// Ends a registration (after the file was renamed or removed); -1 does nothing.
void UnregisterTemporary(int registration) noexcept;

// Removes every registered file now. Async-signal-safe, and safe from any thread: for a program that
// must end without waiting for the thread that writes an output.
void RemoveTemporaries() noexcept;

// Installs the handlers that call RemoveTemporaries and then end the process with the signal's
// usual status (130 for Ctrl-C in a shell). A signal that the process was started ignoring (nohup)
// stays ignored. For a console program's main; once per process.
void RemoveTemporariesOnInterrupt();

} // namespace ea::platform

// What every fuzz target shares: a scratch folder that is the working directory for the whole
// fuzzing run and is emptied after each input, the input written there as a file, a silenced
// console, and a trap for a broken promise that no sanitizer would notice by itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace fuzz {

// Creates a fresh folder under the system's temporary folder and makes it the working
// directory; it is removed when the process ends normally.
void EnterScratchDir(const std::string& purpose);

// Removes everything in the scratch folder.
void ClearScratchDir();

// The names of the files in the scratch folder.
std::string ScratchNames();

void WriteInput(const std::filesystem::path& name, std::span<const std::uint8_t> bytes);

// Standard output and error of the code under test go nowhere (libFuzzer's own reports do not
// use the C++ streams).
void SilenceConsole();

// Reports a broken promise of the code under test and stops like a crash, so libFuzzer keeps
// the input.
[[noreturn]] void Fail(const std::string& what);

} // namespace fuzz

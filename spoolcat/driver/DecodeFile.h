// The decoding run: each input file in turn, each stream of a file with its own state and output.
#pragma once

#include "driver/RunOutputs.h"

#include <string>
#include <string_view>
#include <vector>

namespace spoolcat {

// What the command line asks of a run.
struct RunOptions {
    std::string OutputDir; // where the outputs go; empty for the current folder
    bool NoOverwrite = false;
    bool Quiet = false;
    bool WavBeside = false; // a movie's sound also as NAME.wav
    std::vector<std::string> Inputs; // every input of the run: no output is written over one
};

// The input's name without directory and extension: the base of every output name.
std::string NameStem(std::string_view fileName);

// Decodes every stream of the file into the options' folder. On a failure it writes the failure
// line (and why, on standard error) and returns false; it never throws.
bool DecodeFile(const std::string& fileName, const RunOptions& options = {});
// The same as one file of a run: no output over one that an earlier file or stream of the run wrote.
bool DecodeFile(const std::string& fileName, const RunOptions& options, RunOutputs& written);

// Decodes options.Inputs in turn; a failed file does not stop the next. False when any failed.
bool DecodeFiles(const RunOptions& options);

} // namespace spoolcat

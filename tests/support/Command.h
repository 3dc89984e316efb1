// Running a program from a test: a shell command line with its output, error output and exit
// status captured, and the quoting that puts a name safely into such a line.
#pragma once

#include <filesystem>
#include <string>

namespace eatest {

struct CommandResult {
    int ExitCode = -1; // -1 when the command did not exit normally
    std::string Out;
    std::string Err;
};

// Runs a shell command line; standard output and error are captured separately.
CommandResult Run(const std::string& commandLine);

// A name or argument in single quotes for the shell.
std::string Quote(const std::filesystem::path& text);

// Whether the shell finds the program (looked up once per name).
bool HaveProgram(const std::string& name);

} // namespace eatest

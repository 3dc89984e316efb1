// spoolcat's command line: "spoolcat [options] FILE...". An argument is an option only when it is
// spelled exactly as one; every other argument is an input file, so a file whose name starts with
// "-" is still taken as before. "--" ends the options.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace spoolcat {

struct CommandLine {
    std::vector<std::string> Inputs;
    std::string OutputDir; // empty: the current folder
    bool Help = false;
    bool Version = false;
    bool NoOverwrite = false;
    bool Quiet = false;
    bool WavBeside = false; // --wav: a movie's sound also as NAME.wav
};

// What the arguments ask for, or the line that says why they cannot be understood.
struct ParsedCommandLine {
    std::optional<CommandLine> Line;
    std::string Error;
};

// Whether a file (or folder) of that name exists; a test gives its own.
using NameExists = std::function<bool(const std::string& name)>;

// Reads the arguments (the program name first). An argument that starts with "-" and is no option
// is an input when a file of that name exists, else an unknown option.
ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments, const NameExists& exists);

// The usage text: the program's classic six lines, then the options and the exit statuses.
std::string_view UsageText();

} // namespace spoolcat

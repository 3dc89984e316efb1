// tonesmith-cli's command line: the options, the inputs and where their streams go, and the usage
// text that lists them. Two names without -o are an input and its output, as they always were;
// with -o every name is an input, written into that folder as NAME.dat.
#pragma once

#include "sound/SoundToStream.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tonesmith {

struct Task {
    std::string Input;
    std::string Output;
};

struct CommandLine {
    std::vector<Task> Tasks;
    std::string OutputDir; // empty without -o
    bool NoOverwrite = false;
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
    ea::sound::SoundOptions Sound;
    ea::encode::StreamSettings Stream;
};

struct ParsedCommandLine {
    std::optional<CommandLine> Line; // empty when the line is not understood
    std::string Error;               // then why, one line
};

// Whether a file or folder of that name exists: an argument that starts with "-" and is no
// option is a file name when it names one.
using NameExists = std::function<bool(const std::string&)>;

// arguments[0] is the program's name.
ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments, const NameExists& exists);

// The output of an input written into a folder: its name without folder and extension, and ".dat".
std::string OutputInFolder(const std::string& folder, const std::string& input);

std::string_view UsageText();

} // namespace tonesmith

// The command line's options and the usage text that lists them.
#include "driver/CommandLine.h"

namespace spoolcat {

namespace {

// The two spellings of the option: with the folder as the next argument, or joined after "=".
constexpr std::string_view kOutputDirLong = "--output-dir";
constexpr std::string_view kOutputDirAssign = "--output-dir=";

// Exact matches only, so "-qn" or "-o=DIR" is no option.
bool IsOneOf(std::string_view argument, std::string_view shortName, std::string_view longName)
{
    return argument == shortName || argument == longName;
}

} // namespace

// Index 0 is the program name. The first argument that cannot be understood ends the parse with
// its message; later arguments are not looked at.
ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments, const NameExists& exists)
{
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // A lone "-" is too short to be an option and is taken as an input, as is every argument
        // after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.Inputs.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (IsOneOf(arg, "-h", "--help")) {
            line.Help = true;
        } else if (arg == "--version") {
            line.Version = true;
        } else if (IsOneOf(arg, "-n", "--no-overwrite")) {
            line.NoOverwrite = true;
        } else if (IsOneOf(arg, "-q", "--quiet")) {
            line.Quiet = true;
        } else if (arg == "--wav") {
            line.WavBeside = true;
        } else if (IsOneOf(arg, "-o", kOutputDirLong) || arg.starts_with(kOutputDirAssign)) {
            const bool joined = arg.starts_with(kOutputDirAssign);
            if (!joined && i + 1 >= arguments.size())
                return {std::nullopt, "spoolcat: " + arg + " needs a folder name"};
            // ++i consumes the folder name so the loop does not read it as an argument.
            line.OutputDir = joined ? arg.substr(kOutputDirAssign.size()) : arguments[++i];
            // Either "--output-dir=" or an empty next argument.
            if (line.OutputDir.empty())
                return {std::nullopt, "spoolcat: an empty folder name for " + std::string(kOutputDirLong)};
        } else if (exists(arg)) {
            line.Inputs.push_back(arg);
        } else {
            return {std::nullopt, "spoolcat: unknown option " + arg + " (and no file of that name)"};
        }
    }
    // With no arguments at all there is no error: a line without inputs is returned.
    if (line.Inputs.empty() && !line.Help && !line.Version && arguments.size() > 1)
        return {std::nullopt, "spoolcat: no input file given"};
    return {std::move(line), {}};
}

std::string_view UsageText()
{
    // A literal, so the returned view stays valid for the whole run.
    return "Usage: spoolcat [options] <file.ext>\n"
           "Supported formats:\n"
           " .vp6 - video, audio\n"
           " .asf - audio\n"
           " .mad - audio only\n"
           "More formats will be added soon. Stay tuned.\n"
           "\n"
           "spoolcat [options] FILE... decodes each file in turn: a movie becomes NAME.avi, an audio\n"
           "stream NAME.wav, a further stream in the same file NAME_1, NAME_2 and so on.\n"
           "Options:\n"
           "  -o, --output-dir DIR  write the outputs into DIR (a folder that exists), not the current one\n"
           "      --wav             also write a movie's sound as NAME.wav beside its NAME.avi\n"
           "  -n, --no-overwrite    leave an output that exists alone (a stream whose outputs all exist\n"
           "                        is skipped)\n"
           "  -q, --quiet           no banner and no progress: warnings and errors only\n"
           "  -h, --help            show this text\n"
           "      --version         show the version\n"
           "  --                    every argument after it is a file name\n"
           "Two files of one run never write the same output: the second is refused.\n"
           "Exit status: 0 every file decoded; 1 a file failed, was cut short or had a damaged header\n"
           "(what could be decoded is kept); 2 the command line was not understood.\n";
}

} // namespace spoolcat

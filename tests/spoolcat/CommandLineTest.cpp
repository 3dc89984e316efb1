// spoolcat's command line: options by their exact spellings, everything else an input file, a
// name that looks like an option still an input when such a file exists, and the usage errors.
#include "driver/CommandLine.h"

#include <gtest/gtest.h>

#include <set>

using namespace spoolcat;

namespace {

// One command line and what parsing it must give. Fields a case leaves out mean no inputs, no
// output folder and no flags set.
struct LineCase {
    std::vector<std::string> Args; // after the program name
    std::string Error;             // the start of the usage error, or empty for a line understood
    std::vector<std::string> Inputs{};
    std::string OutputDir{};
    bool Help = false;
    bool Version = false;
    bool NoOverwrite = false;
    bool Quiet = false;
    bool WavBeside = false;
};

// Names the exists check reports as present, so these option-like names are taken as inputs; "-x"
// and "-n" on their own are not listed.
const std::set<std::string> kFilesThere = {"-x.vp6", "-n.vp6", "--odd"};

} // namespace

TEST(CommandLine, OptionsInputsAndUsageErrors)
{
    // "--" ends the options, so later words are inputs. "-" and a missing file are still inputs. A
    // later -o replaces --output-dir=, and "-w" is unknown although "--wav" works.
    const LineCase cases[] = {
        {{}, ""},
        {{"a.vp6"}, "", {"a.vp6"}},
        {{"a.vp6", "b.asf", "c.mad"}, "", {"a.vp6", "b.asf", "c.mad"}},
        {{"-x.vp6", "--odd"}, "", {"-x.vp6", "--odd"}},
        {{"-", "missing.vp6"}, "", {"-", "missing.vp6"}},
        {{"--", "-q", "--help", "-y"}, "", {"-q", "--help", "-y"}},
        {{"-n", "a", "-q", "-o", "out", "b"}, "", {"a", "b"}, "out", false, false, true, true},
        {{"--no-overwrite", "--quiet", "--output-dir", "o u t", "a"}, "", {"a"}, "o u t", false, false, true, true},
        {{"--output-dir=x/y", "a", "-o", "z"}, "", {"a"}, "z"},
        {{"a.vp6", "--wav"}, "", {"a.vp6"}, "", false, false, false, false, true},
        {{"-w", "a.vp6"}, "spoolcat: unknown option -w"},
        {{"-h"}, "", {}, "", true},
        {{"--help", "a"}, "", {"a"}, "", true},
        {{"--version"}, "", {}, "", false, true},
        {{"-y"}, "spoolcat: unknown option -y"},
        {{"a.vp6", "-x"}, "spoolcat: unknown option -x"},
        {{"--verbose", "a.vp6"}, "spoolcat: unknown option --verbose"},
        {{"a.vp6", "-o"}, "spoolcat: -o needs a folder name"},
        {{"a.vp6", "--output-dir="}, "spoolcat: an empty folder name"},
        {{"-o", "", "a.vp6"}, "spoolcat: an empty folder name"},
        {{"-q"}, "spoolcat: no input file given"},
        {{"-n", "-o", "out"}, "spoolcat: no input file given"},
    };
    // The exists check consults only kFilesThere, so no file on disk affects any case.
    const NameExists exists = [](const std::string& name) { return kFilesThere.contains(name); };
    for (const LineCase& c : cases) {
        // The parser gets the program name first, as argv would give it.
        std::vector<std::string> args = {"spoolcat"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const std::string label = testing::PrintToString(c.Args);
        const ParsedCommandLine parsed = ParseCommandLine(args, exists);
        if (!c.Error.empty()) {
            EXPECT_FALSE(parsed.Line) << label;
            // rfind(prefix, 0) == 0 holds only when the error starts with the expected text, so
            // the rest of the message may vary.
            EXPECT_EQ(parsed.Error.rfind(c.Error, 0), 0u) << label << ": " << parsed.Error;
            continue;
        }
        ASSERT_TRUE(parsed.Line) << label << ": " << parsed.Error;
        const CommandLine& line = *parsed.Line;
        EXPECT_EQ(line.Inputs, c.Inputs) << label;
        EXPECT_EQ(line.OutputDir, c.OutputDir) << label;
        EXPECT_EQ(line.Help, c.Help) << label;
        EXPECT_EQ(line.Version, c.Version) << label;
        EXPECT_EQ(line.NoOverwrite, c.NoOverwrite) << label;
        EXPECT_EQ(line.Quiet, c.Quiet) << label;
        EXPECT_EQ(line.WavBeside, c.WavBeside) << label;
    }
}

TEST(CommandLine, UsageStartsWithTheClassicLines)
{
    // Only the opening lines must match exactly; each option line just has to appear somewhere in
    // the text.
    const std::string_view usage = UsageText();
    constexpr std::string_view classic = "Usage: spoolcat [options] <file.ext>\nSupported formats:\n"
                                         " .vp6 - video, audio\n .asf - audio\n .mad - audio only\n"
                                         "More formats will be added soon. Stay tuned.\n";
    EXPECT_EQ(usage.substr(0, classic.size()), classic);
    for (const char* option : {"-o, --output-dir DIR", "-n, --no-overwrite", "-q, --quiet", "-h, --help", "--version"})
        EXPECT_NE(usage.find(option), std::string_view::npos) << option;
}

// spoolcat's entry: the command line, the banner, the usage when no file is named, else the
// decoding run over each named file.
#include "driver/CommandLine.h"
#include "driver/DecodeFile.h"
#include "platform/Console.h"
#include "platform/Interrupts.h"
#include "platform/Utf8.h"
#include "version/Version.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The square bullet of the banner in the console's character set: the OEM code page on Windows.
#ifdef _WIN32
constexpr std::string_view kBannerBullet = "\xFE";
#else
constexpr std::string_view kBannerBullet = "\u25A0";
#endif

void PrintBanner()
{
    using ea::platform::SetConsoleColour;
    std::cout << "Spoolcatter v0.6c * BETA * feb-2k5 " << kBannerBullet
              << " by the Spoolcatter authors" << '\n';
    SetConsoleColour(12);
    std::cout << "That's an EARLY BETA version. It IS contain bugs. It WILL crash. I KNOW that." << '\n';
    SetConsoleColour(10);
    std::cout << "To play the AVI files it writes, download the VP6 codec from its maker's web site and install it."
              << '\n';
    SetConsoleColour(7);
}

bool Exists(const std::string& name)
{
    std::error_code ec;
    return std::filesystem::exists(ea::utf8::ToPath(name), ec);
}

bool IsFolder(const std::string& name)
{
    std::error_code ec;
    return std::filesystem::is_directory(ea::utf8::ToPath(name), ec);
}

} // namespace

int main(int argc, char** argv)
{
    // An interrupted run leaves no temporary output behind.
    ea::platform::RemoveTemporariesOnInterrupt();
    const std::vector<std::string> arguments = ea::utf8::Arguments(argc, argv);
    const spoolcat::ParsedCommandLine parsed = spoolcat::ParseCommandLine(arguments, Exists);
    if (!parsed.Line) {
        ea::utf8::WriteError(parsed.Error + "\nUsage: spoolcat [options] FILE... ('spoolcat --help' lists the options)\n");
        return kExitUsage;
    }
    const spoolcat::CommandLine& line = *parsed.Line;
    // The build's version alone, for scripts and package checks: no banner.
    if (line.Version) {
        std::cout << "spoolcat " << ea::version::kVersion << '\n';
        return 0;
    }
    if (!line.Quiet)
        PrintBanner();
    if (line.Help || line.Inputs.empty()) {
        std::cout << spoolcat::UsageText();
        return 0;
    }
    if (!line.OutputDir.empty() && !IsFolder(line.OutputDir)) {
        std::cout.flush();
        ea::utf8::WriteError("spoolcat: the output folder '" + line.OutputDir + "' " +
                             (Exists(line.OutputDir) ? "is not a folder\n" : "does not exist\n"));
        return kExitFailed;
    }
    const spoolcat::RunOptions options{.OutputDir = line.OutputDir,
                                       .NoOverwrite = line.NoOverwrite,
                                       .Quiet = line.Quiet,
                                       .WavBeside = line.WavBeside,
                                       .Inputs = line.Inputs};
    return spoolcat::DecodeFiles(options) ? 0 : kExitFailed;
}

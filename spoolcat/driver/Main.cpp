// spoolcat's entry: the banner, the usage when no file is named, else the decoding run.
#include "driver/DecodeFile.h"
#include "platform/Console.h"
#include "platform/Utf8.h"
#include "version/Version.h"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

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

void PrintUsage()
{
    std::cout << "Usage: spoolcat [options] <file.ext>\n"
              << "Supported formats:\n"
              << " .vp6 - video, audio\n"
              << " .asf - audio\n"
              << " .mad - audio only\n"
              << "More formats will be added soon. Stay tuned.\n";
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = ea::utf8::Arguments(argc, argv);
    // The build's version alone, for scripts and package checks: no banner.
    if (arguments.size() >= 2 && arguments[1] == "--version") {
        std::cout << "spoolcat " << ea::version::kVersion << '\n';
        return 0;
    }
    PrintBanner();
    if (arguments.size() < 2) {
        PrintUsage();
        return 0;
    }
    return spoolcat::DecodeFile(arguments[1]) ? 0 : 1;
}

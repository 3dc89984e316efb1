// mp3_to_ea: repacks an MP3 file's Layer III frames into an EA codec-23 audio stream (.asf).
// Usage: mp3_to_ea [--gstr] in.mp3 out.asf
#include "support/Mp3Repack.h"
#include "support/Files.h"

#include <cstring>
#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    bool gstr = false;
    int arg = 1;
    // The flag is recognised only as the first argument; it reaches BuildEaStream through
    // StreamLayout.gstr.
    if (arg < argc && std::strcmp(argv[arg], "--gstr") == 0) {
        gstr = true;
        ++arg;
    }
    // After the optional flag exactly two names must remain; usage errors exit with 2, and
    // failures while reading, repacking or writing exit with 1.
    if (argc - arg != 2) {
        std::cerr << "usage: mp3_to_ea [--gstr] in.mp3 out.asf\n";
        return 2;
    }
    try {
        const auto granules = eatest::RepackMp3(eatest::ReadFile(argv[arg]));
        eatest::StreamLayout layout;
        layout.gstr = gstr;
        const auto stream = eatest::BuildEaStream(granules.channels, granules.sampleRate, granules.frames, layout);
        eatest::WriteFile(argv[arg + 1], stream);
        std::cout << granules.frames.size() << " granules, " << granules.channels << " channels, "
                  << granules.sampleRate << " Hz\n";
    } catch (const std::exception& e) {
        std::cerr << "mp3_to_ea: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

// mp3_to_ea: repacks an MP3 file's Layer III frames into an EA codec-23 audio stream (.asf).
// Usage: mp3_to_ea [--gstr] in.mp3 out.asf
#include "EaStream.h"
#include "Mp3Repack.h"

#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    bool gstr = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--gstr") == 0) {
        gstr = true;
        ++arg;
    }
    if (argc - arg != 2) {
        std::cerr << "usage: mp3_to_ea [--gstr] in.mp3 out.asf\n";
        return 2;
    }
    try {
        const auto granules = l3test::RepackMp3(l3test::ReadFileBytes(argv[arg]));
        l3test::StreamLayout layout;
        layout.gstr = gstr;
        const auto stream = l3test::BuildEaStream(granules.channels, granules.sampleRate, granules.frames, layout);
        std::ofstream out(argv[arg + 1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
        if (!out)
            throw std::runtime_error("cannot write " + std::string(argv[arg + 1]));
        std::cout << granules.frames.size() << " granules, " << granules.channels << " channels, "
                  << granules.sampleRate << " Hz\n";
    } catch (const std::exception& e) {
        std::cerr << "mp3_to_ea: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

// ea_to_mp3: turns the codec-23 audio of an EA stream (.asf) back into a standard MPEG audio
// stream, so that any MP3 decoder can play what the EA frames hold.
// Usage: ea_to_mp3 in.asf out.mp3
#include "support/Files.h"
#include "support/Mp3Repack.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: ea_to_mp3 in.asf out.mp3\n";
        return 2;
    }
    try {
        const auto frames = eatest::EaStreamFrames(eatest::ReadFile(argv[1]));
        const auto mp3 = eatest::RepackEaToMpeg(frames);
        eatest::WriteFile(argv[2], mp3);
        std::cout << frames.size() << " granules, " << mp3.size() << " bytes of MPEG audio\n";
    } catch (const std::exception& e) {
        std::cerr << "ea_to_mp3: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

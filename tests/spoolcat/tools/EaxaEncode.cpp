// eaxa-encode: turns a 16-bit PCM WAV (as sox writes it) into an EA-XA audio stream, for test
// fixtures, benchmarks and the bundled demo sample.
//   eaxa-encode [--gstr] [--revision R] [--no-codec-item] [--chunk N] [--pcm-every K] in.wav out.asf
#include "support/EaStream.h"
#include "support/RiffWalker.h"
#include "support/Files.h"

#include <iostream>
#include <string>

namespace {

// Channels stays 0 until a usable "fmt " chunk is met, which is how ReadWav tells that none was
// found. Pcm holds the samples in file order.
struct Wav {
    int Channels = 0;
    int SampleRate = 0;
    std::vector<std::int16_t> Pcm;
};

Wav ReadWav(const std::string& path)
{
    const eatest::Bytes file = eatest::ReadFile(path);
    // The first 12 bytes must be "RIFF", a size and "WAVE".
    if (file.size() < 12 || eatest::FourCCAt(file, 0) != "RIFF" || eatest::FourCCAt(file, 8) != "WAVE")
        throw std::runtime_error(path + " is not a WAV file");
    Wav wav;
    for (const eatest::RiffEntry& e : eatest::RiffChildren(file, 12, file.size())) {
        // A "fmt " chunk shorter than 16 bytes is passed over. If it is the only one, the file
        // ends as "has no format chunk".
        if (e.Id == "fmt " && e.Size >= 16) {
            const std::uint16_t tag = eatest::LE16(file, e.Offset); // PCM, or the extensible form
            // The tag sits at payload offset 0 and the bits per sample at offset 14. The channel
            // count at 2 and the rate at 4 are read next.
            if ((tag != 1 && tag != 0xFFFE) || eatest::LE16(file, e.Offset + 14) != 16)
                throw std::runtime_error(path + " is not 16-bit PCM");
            wav.Channels = eatest::LE16(file, e.Offset + 2);
            wav.SampleRate = static_cast<int>(eatest::LE32(file, e.Offset + 4));
        } else if (e.Id == "data") {
            // The data end is clamped to the file size, so a "data" size larger than the file
            // yields only the samples present.
            const std::size_t end = std::min<std::size_t>(file.size(), e.Offset + e.Size);
            wav.Pcm = eatest::Samples(eatest::Bytes(file.begin() + static_cast<std::ptrdiff_t>(e.Offset),
                                                    file.begin() + static_cast<std::ptrdiff_t>(end)));
        }
    }
    // A later "fmt " chunk overwrites an earlier one's values; only a missing one is refused here.
    if (wav.Channels < 1)
        throw std::runtime_error(path + " has no format chunk");
    return wav;
}

} // namespace

int main(int argc, char** argv)
{
    eatest::EaxaStreamOptions options;
    options.RevisionItem = false; // written only when a revision is asked for
    std::vector<std::string> names;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // Reads the following argument as an int and moves i past it. A flag given last throws
            // "needs a number", and std::stoi throws on text that is not a number. Both reach the
            // catch below and exit with 1.
            const auto next = [&]() { return i + 1 < argc ? std::stoi(argv[++i]) : throw std::runtime_error(arg + " needs a number"); };
            if (arg == "--gstr")
                options.Gstr = true;
            else if (arg == "--revision") {
                options.Revision = next();
                options.RevisionItem = true;
            }
            else if (arg == "--no-codec-item")
                options.CodecItem = false;
            else if (arg == "--chunk")
                options.SamplesPerChunk = next();
            else if (arg == "--pcm-every")
                options.PcmFrameEvery = next();
            else
                names.push_back(arg);
        }
        // Any argument that is not one of the flags counts as a name, so an unknown flag turns
        // into a third name and gets the usage message with exit code 2.
        if (names.size() != 2) {
            std::cerr << "usage: eaxa-encode [--gstr] [--revision R] [--no-codec-item] [--chunk N] [--pcm-every K] in.wav out.asf\n";
            return 2;
        }
        const Wav wav = ReadWav(names[0]);
        // Channel count and rate always come from the WAV, never from the command line.
        options.Channels = wav.Channels;
        options.SampleRate = wav.SampleRate;
        eatest::WriteFile(names[1], eatest::EaxaStream(options, wav.Pcm));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "eaxa-encode: " << e.what() << '\n';
        return 1;
    }
}

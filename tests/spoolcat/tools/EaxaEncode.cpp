// eaxa-encode: turns a 16-bit PCM WAV (as sox writes it) into an EA-XA audio stream with the
// project's encoder, for test fixtures, benchmarks and the bundled demo sample.
//   eaxa-encode [--gstr] [--revision R] [--no-codec-item] [--chunk N | --fps R] [--fast]
//               [--pcm-every K] in.wav out.asf
// Chunks follow 25 video frames per second unless --chunk or --fps says otherwise. --pcm-every K
// writes every K-th frame of a channel as a plain 0xEE frame (the test encoder's own frames), to
// exercise decoders on them.
#include "encode/EaxaStreamEncoder.h"
#include "support/EaStream.h"
#include "support/RiffWalker.h"
#include "support/Files.h"

#include <cmath>
#include <iostream>
#include <string>

namespace {

struct Wav {
    int Channels = 0;
    int SampleRate = 0;
    std::vector<std::int16_t> Pcm;
};

Wav ReadWav(const std::string& path)
{
    const eatest::Bytes file = eatest::ReadFile(path);
    if (file.size() < 12 || eatest::FourCCAt(file, 0) != "RIFF" || eatest::FourCCAt(file, 8) != "WAVE")
        throw std::runtime_error(path + " is not a WAV file");
    Wav wav;
    for (const eatest::RiffEntry& e : eatest::RiffChildren(file, 12, file.size())) {
        if (e.Id == "fmt " && e.Size >= 16) {
            const std::uint16_t tag = eatest::LE16(file, e.Offset); // PCM, or the extensible form
            if ((tag != 1 && tag != 0xFFFE) || eatest::LE16(file, e.Offset + 14) != 16)
                throw std::runtime_error(path + " is not 16-bit PCM");
            wav.Channels = eatest::LE16(file, e.Offset + 2);
            wav.SampleRate = static_cast<int>(eatest::LE32(file, e.Offset + 4));
        } else if (e.Id == "data") {
            const std::size_t end = std::min<std::size_t>(file.size(), e.Offset + e.Size);
            wav.Pcm = eatest::Samples(eatest::Bytes(file.begin() + static_cast<std::ptrdiff_t>(e.Offset),
                                                    file.begin() + static_cast<std::ptrdiff_t>(end)));
        }
    }
    if (wav.Channels < 1)
        throw std::runtime_error(path + " has no format chunk");
    return wav;
}

// A chunk padded with zero bytes to a multiple of 4, its size counting the padding.
void AppendChunk(eatest::Bytes& out, std::string_view id, std::span<const std::uint8_t> payload)
{
    eatest::Bytes chunk(8);
    chunk.insert(chunk.end(), payload.begin(), payload.end());
    while (chunk.size() % 4 != 0)
        chunk.push_back(0);
    ea::ChunkHeader{ea::MakeFourCC(id), static_cast<std::uint32_t>(chunk.size())}.Store(chunk.data());
    out.insert(out.end(), chunk.begin(), chunk.end());
}

// The test encoder's stream with plain frames mixed in.
eatest::Bytes TestEncoderStream(const eatest::EaxaStreamOptions& o, const std::vector<std::int16_t>& pcm)
{
    const std::vector<eatest::Bytes> chunks = eatest::EncodeEaxaChunks(o, pcm);
    eatest::Bytes file;
    AppendChunk(file, "SCHl", eatest::EaxaStreamHeader(o, static_cast<std::uint32_t>(pcm.size() / static_cast<std::size_t>(o.Channels))));
    const auto count = static_cast<std::uint32_t>(chunks.size());
    eatest::Bytes countBytes;
    eatest::AppendLE32(countBytes, o.Gstr ? ea::ByteSwap32(count) : count);
    AppendChunk(file, "SCCl", countBytes);
    for (const eatest::Bytes& payload : chunks)
        AppendChunk(file, "SCDl", payload);
    AppendChunk(file, "SCEl", {});
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    ea::encode::StreamSettings settings;
    settings.Marker = ea::HeaderMarker::PT;
    settings.Revision = 0;
    settings.CodecItem = true;
    int pcmEvery = 0;
    std::vector<std::string> names;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            const auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : throw std::runtime_error(arg + " needs a value"); };
            if (arg == "--gstr")
                settings.Marker = ea::HeaderMarker::GSTR;
            else if (arg == "--revision")
                settings.Revision = std::stoi(next());
            else if (arg == "--no-codec-item")
                settings.CodecItem = false;
            else if (arg == "--chunk")
                settings.ChunkSamples = static_cast<std::uint32_t>(std::stoul(next()));
            else if (arg == "--fps") {
                // A whole or decimal rate, in thousandths.
                settings.FrameRate = static_cast<std::uint32_t>(std::lround(std::stod(next()) * 1000));
                settings.FrameScale = 1000;
            } else if (arg == "--fast")
                settings.Search = eaxa::Quality::Fast;
            else if (arg == "--pcm-every")
                pcmEvery = std::stoi(next());
            else
                names.push_back(arg);
        }
        if (names.size() != 2) {
            std::cerr << "usage: eaxa-encode [--gstr] [--revision R] [--no-codec-item] [--chunk N | --fps R] [--fast] "
                         "[--pcm-every K] in.wav out.asf\n";
            return 2;
        }
        const Wav wav = ReadWav(names[0]);
        eatest::Bytes out;
        if (pcmEvery > 0) {
            eatest::EaxaStreamOptions o;
            o.Channels = wav.Channels;
            o.SampleRate = wav.SampleRate;
            o.Revision = settings.Revision;
            o.Gstr = settings.Marker == ea::HeaderMarker::GSTR;
            o.CodecItem = settings.CodecItem;
            o.SamplesPerChunk = settings.ChunkSamples > 0 ? static_cast<int>(settings.ChunkSamples) : 1120;
            o.PcmFrameEvery = pcmEvery;
            out = TestEncoderStream(o, wav.Pcm);
        } else {
            ea::encode::MemorySource source(wav.Pcm, wav.Channels, wav.SampleRate);
            ea::encode::EaxaStreamEncoder encoder(source, settings);
            for (auto chunk = encoder.NextChunk(); !chunk.empty(); chunk = encoder.NextChunk())
                out.insert(out.end(), chunk.begin(), chunk.end());
        }
        eatest::WriteFile(names[1], out);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "eaxa-encode: " << e.what() << '\n';
        return 1;
    }
}

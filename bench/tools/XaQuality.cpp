// xa-quality: the EA-XA encoder's quality table and speed row. Codes the sounds of XaSounds.h (made
// here, or read from WAV files and real movies) with fast and best, and prints SNR and segmental
// SNR against the 16-bit input, the share of plain 0xEE frames and the encoding speed on one core.
//   xa-quality [--seconds S] [--only NAME,...] [sound.wav | movie.vp6 ...]
#include "XaSounds.h"

#include "codec/eaxa/XaEncoder.h"
#include "ea/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Pcm = std::vector<std::int16_t>;
using xabench::Sound;

struct Result {
    double Snr = 0;
    double SegSnr = 0;
    double Speed = 0; // times real time on one core
    double RawShare = 0;
    bool Exact = false;
    std::size_t Chunks = 0;
    std::vector<std::string> Differences;
};

Result Code(const Sound& s, eaxa::Quality q)
{
    eaxa::XaEncoder encoder({s.Channels, 3, true, q});
    Pcm out(s.Samples.size());
    std::vector<std::uint8_t> payload;
    std::size_t frames = 0;
    std::size_t raw = 0;
    std::size_t at = 0;
    Result r;
    const std::clock_t start = std::clock();
    for (std::size_t n : s.Chunks) {
        const std::size_t count = n * static_cast<std::size_t>(s.Channels);
        encoder.EncodeChunk(std::span(s.Samples).subspan(at, count), payload, std::span(out).subspan(at, count));
        // Count the plain frames of the chunk, each channel's from its offset.
        const auto channels = static_cast<std::size_t>(s.Channels);
        for (std::size_t c = 0; c < channels; ++c) {
            std::size_t p = 4 + 4 * channels + ea::ByteSwap32(ea::LoadLE32(payload.data() + 4 + 4 * c));
            for (std::size_t f = 0; f < (n + 27) / 28; ++f, ++frames) {
                raw += payload[p] == eaxa::kPcmEscape;
                p += payload[p] == eaxa::kPcmEscape ? eaxa::kPcmFrameBytes : eaxa::kAdpcmFrameBytes;
            }
        }
        // Where the sound does not come back exactly: chunk, channel and frame of the first few.
        for (std::size_t i = 0; i < count && r.Differences.size() < 12; ++i) {
            if (out[at + i] != s.Samples[at + i]) {
                const std::string where = "chunk " + std::to_string(r.Chunks) + " channel " +
                                          std::to_string(i % channels) + " frame " + std::to_string(i / channels / 28);
                if (std::find(r.Differences.begin(), r.Differences.end(), where) == r.Differences.end())
                    r.Differences.push_back(where);
            }
        }
        ++r.Chunks;
        at += count;
    }
    const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    r.Speed = static_cast<double>(s.Samples.size()) / s.Channels / s.Rate / std::max(cpu, 1e-9);
    r.RawShare = frames == 0 ? 0 : static_cast<double>(raw) / static_cast<double>(frames);
    double signal = 0;
    double noise = 0;
    double segSum = 0;
    std::size_t segments = 0;
    const std::size_t segment = static_cast<std::size_t>(s.Rate / 50) * static_cast<std::size_t>(s.Channels); // 20 ms
    for (std::size_t i = 0; i < s.Samples.size(); i += segment) {
        double ss = 0;
        double nn = 0;
        for (std::size_t j = i; j < std::min(i + segment, s.Samples.size()); ++j) {
            const double d = static_cast<double>(s.Samples[j]) - out[j];
            ss += static_cast<double>(s.Samples[j]) * s.Samples[j];
            nn += d * d;
        }
        signal += ss;
        noise += nn;
        if (ss > static_cast<double>(segment)) { // segments of digital silence are left out
            segSum += std::clamp(10 * std::log10(ss / std::max(nn, 1.0)), -10.0, 35.0);
            ++segments;
        }
    }
    r.Snr = 10 * std::log10(signal / std::max(noise, 1.0));
    r.SegSnr = segments == 0 ? 0 : segSum / static_cast<double>(segments);
    r.Exact = noise == 0;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    std::vector<Sound> sounds;
    std::string only;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::stod(argv[++i]);
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            files.push_back(arg);
    }
    for (const std::string& name : xabench::MadeSoundNames())
        if (only.empty() || (',' + only + ',').find(',' + name + ',') != std::string::npos)
            sounds.push_back(xabench::MakeSound(name, 32000, seconds));
    for (const std::string& f : files) {
        const bool wav = f.size() > 4 && f.compare(f.size() - 4, 4, ".wav") == 0;
        Sound s = wav ? xabench::ReadWav(f) : xabench::ReadMovie(f);
        if (s.Samples.empty()) // a movie without sound has nothing to code
            std::fprintf(stderr, "xa-quality: no sound to code in %s\n", f.c_str());
        else
            sounds.push_back(std::move(s));
    }

    std::printf("%-20s %9s %9s %9s %9s %7s %7s %8s %8s\n", "sound (stereo)", "SNR fast", "SNR best", "seg fast",
                "seg best", "gain", "0xEE", "x rt f", "x rt b");
    for (const Sound& s : sounds) {
        const Result f = Code(s, eaxa::Quality::Fast);
        const Result b = Code(s, eaxa::Quality::Best);
        std::printf("%-20s %9.2f %9.2f %9.2f %9.2f %+7.2f %6.2f%% %8.0f %8.0f%s\n", s.Name.c_str(), f.Snr, b.Snr, f.SegSnr,
                    b.SegSnr, b.Snr - f.Snr, 100 * b.RawShare, f.Speed, b.Speed,
                    f.Exact && b.Exact ? "  (codes back exactly)" : "");
        for (const std::string& d : s.Movie ? b.Differences : std::vector<std::string>{})
            std::printf("    best differs at %s\n", d.c_str());
    }
    // The speed row: stereo 44.1 kHz music-like sound.
    const Sound music = xabench::MakeSound("chords", 44100, seconds);
    const Result f = Code(music, eaxa::Quality::Fast);
    const Result b = Code(music, eaxa::Quality::Best);
    std::printf("\nspeed, stereo 44.1 kHz chords, one core: fast %.0f x real time, best %.0f x real time\n", f.Speed, b.Speed);
    return 0;
}

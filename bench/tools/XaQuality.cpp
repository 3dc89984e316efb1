// xa-quality: the EA-XA encoder's quality table and speed row. Codes a set of sounds made here
// (chords, speech-like bursts, noise, a sweep, clicks, silence with a tail) and, when given, the
// real movies' decoded sound, with fast and best, and prints SNR and segmental SNR against the
// 16-bit input, the share of plain 0xEE frames and the encoding speed on one core.
//   xa-quality [--seconds S] [movie.vp6 ...]
#include "codec/eaxa/XaEncoder.h"

#include "codec/eaxa/EaxaDecoder.h"
#include "ea/ByteOrder.h"
#include "ea/Container.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using Pcm = std::vector<std::int16_t>;

struct Sound {
    std::string Name;
    int Rate;
    int Channels;
    Pcm Samples;
    std::vector<std::size_t> Chunks; // samples per channel of each chunk, in order
    bool Movie = false;              // a real movie's decoded sound, which should code back exactly
};

std::int16_t Clip(double v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

// Chunks the way a 25 fps movie paces them: whole 28-sample frames, the running total within a
// frame of rate x time.
std::vector<std::size_t> Pace(std::size_t total, int rate)
{
    std::vector<std::size_t> sizes;
    std::size_t done = 0;
    for (std::size_t k = 1; done < total; ++k) {
        const std::size_t due = k * static_cast<std::size_t>(rate) / 25;
        std::size_t n = (due - done + 14) / 28 * 28;
        n = std::min(n, total - done);
        sizes.push_back(n);
        done += n;
    }
    return sizes;
}

Sound Make(const std::string& name, int rate, double seconds)
{
    const auto frames = static_cast<std::size_t>(seconds * rate);
    Sound s{name, rate, 2, Pcm(frames * 2), {}, false};
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0, 1);
    double pink[2] = {0, 0};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < 2; ++c) {
            double v = 0;
            if (name == "chords") {
                // A chord change every second, with overtones and a little room noise.
                static const double roots[] = {220.0, 196.0, 174.6, 246.9};
                const double root = roots[static_cast<std::size_t>(t) % 4];
                for (double ratio : {1.0, 1.26, 1.5, 2.0})
                    for (int h = 1; h <= 4; ++h)
                        v += 2400.0 / h * std::sin(2 * std::numbers::pi * root * ratio * h * (1 + 0.002 * c) * t);
                v *= 0.6 + 0.4 * std::exp(-3 * std::fmod(t, 1.0));
                v += 120 * gauss(random);
            } else if (name == "speech") {
                // Voiced bursts: a buzz at a moving pitch through a formant-like ripple, with pauses.
                const double syllable = std::fmod(t, 0.25);
                const double env = syllable < 0.18 ? std::sin(std::numbers::pi * syllable / 0.18) : 0;
                const double pitch = 120 + 30 * std::sin(2 * std::numbers::pi * 0.7 * t);
                for (int h = 1; h <= 20; ++h)
                    v += std::sin(2 * std::numbers::pi * pitch * h * t) / h *
                         (1 + 2 * std::exp(-std::pow((pitch * h - 700) / 200, 2)) + std::exp(-std::pow((pitch * h - 1800) / 300, 2)));
                v = v * 6000 * env + 30 * gauss(random);
            } else if (name == "noise") {
                pink[c] = 0.97 * pink[c] + gauss(random);
                v = 2500 * pink[c] + 2000 * gauss(random);
            } else if (name == "sweep") {
                v = 16000 * std::sin(2 * std::numbers::pi * (20 * t + 1000 * t * t / seconds));
            } else if (name == "clicks") {
                v = (i % 3203 < 3 ? 24000 * (i % 3203 == 1 ? -1 : 1) : 0) + 40 * gauss(random);
            } else if (name == "silence+tail") {
                v = t < seconds / 2 ? 0 : 9000 * std::exp(-4 * (t - seconds / 2)) * std::sin(2 * std::numbers::pi * 440 * t);
            }
            s.Samples[i * 2 + static_cast<std::size_t>(c)] = Clip(v);
        }
    }
    s.Chunks = Pace(frames, rate);
    return s;
}

// A real movie's sound as its own decoder gives it, with the movie's own chunk sizes.
Sound Movie(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    Sound s{path.substr(path.find_last_of('/') + 1), 32000, 2, {}, {}, true};
    const eaxa::ChunkFormat format{2, 3, true};
    std::array<eaxa::XAHistorySlot, eaxa::kMaxChannels> history{};
    Pcm pcm;
    for (std::size_t at = 0; at + 8 <= file.size();) {
        const ea::ChunkHeader head = ea::ChunkHeader::Load(file.data() + at);
        if (head.size < 8 || head.size > file.size() - at)
            break;
        if (head.id == ea::kSCDl) {
            if (eaxa::DecodeChunk(format, std::span(file).subspan(at + 8, head.size - 8), history, pcm) !=
                eaxa::DecodeStatus::Decoded)
                break;
            s.Samples.insert(s.Samples.end(), pcm.begin(), pcm.end());
            s.Chunks.push_back(pcm.size() / 2);
        }
        at += head.size;
    }
    return s;
}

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
    std::vector<std::string> movies;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::stod(argv[++i]);
        else
            movies.push_back(arg);
    }
    for (const char* name : {"chords", "speech", "noise", "sweep", "clicks", "silence+tail"})
        sounds.push_back(Make(name, 32000, seconds));
    for (const std::string& m : movies) {
        Sound s = Movie(m);
        if (!s.Samples.empty()) // a movie without sound has nothing to code
            sounds.push_back(std::move(s));
    }

    std::printf("%-16s %9s %9s %9s %9s %7s %7s %8s %8s\n", "sound (stereo)", "SNR fast", "SNR best", "seg fast",
                "seg best", "gain", "0xEE", "x rt f", "x rt b");
    for (const Sound& s : sounds) {
        const Result f = Code(s, eaxa::Quality::Fast);
        const Result b = Code(s, eaxa::Quality::Best);
        std::printf("%-16s %9.2f %9.2f %9.2f %9.2f %+7.2f %6.2f%% %8.0f %8.0f%s\n", s.Name.c_str(), f.Snr, b.Snr, f.SegSnr,
                    b.SegSnr, b.Snr - f.Snr, 100 * b.RawShare, f.Speed, b.Speed,
                    f.Exact && b.Exact ? "  (codes back exactly)" : "");
        for (const std::string& d : s.Movie ? b.Differences : std::vector<std::string>{})
            std::printf("    best differs at %s\n", d.c_str());
    }
    // The speed row: stereo 44.1 kHz music-like sound.
    const Sound music = Make("chords", 44100, seconds);
    const Result f = Code(music, eaxa::Quality::Fast);
    const Result b = Code(music, eaxa::Quality::Best);
    std::printf("\nspeed, stereo 44.1 kHz chords, one core: fast %.0f x real time, best %.0f x real time\n", f.Speed, b.Speed);
    return 0;
}

// xa-kernels: codes made-up sounds with each vector kernel of the EA-XA frame search that this
// processor runs and with one choice at a time, and says per kernel whether the frames are the
// same. Its Windows build runs under wine in the Windows tests, where the vector code meets the
// Windows stack and calling convention. Exit status 0 when every kernel run gave the same frames.
#include "codec/eaxa/XaFrameSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Pcm = std::vector<std::int16_t>;

// Sounds that take the search down different roads: tones, noise past what the vector sums keep
// exactly, ties (silence, clicks) and both ends of the range.
Pcm Sound(int kind, std::size_t samples)
{
    Pcm pcm(samples);
    std::uint32_t noise = 2463534242u;
    for (std::size_t i = 0; i < samples; ++i) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const double t = static_cast<double>(i) / 32000.0;
        const double white = static_cast<double>(noise) / 2147483648.0 - 1.0;
        double v = 0;
        switch (kind) {
        case 0: v = 9000 * std::sin(2 * std::numbers::pi * 220 * t) + 7000 * std::sin(2 * std::numbers::pi * 331 * t) + 300 * white; break;
        case 1: v = 20000 * std::sin(2 * std::numbers::pi * (50 + 4000 * t) * t); break;
        case 2: v = 16000 * white; break;
        case 3: v = 60000 * white; break;
        case 4: v = i % 997 == 0 ? 30000 : 0; break;
        case 5: v = (i / 5) % 2 == 0 ? 32767 : -32768; break;
        default: break; // silence
        }
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
    }
    return pcm;
}
constexpr int kSounds = 7;

// Codes the sound in uneven chunks (the last frame of each partial), the history carried over.
std::vector<std::uint8_t> Code(eaxa::Quality quality, eaxa::ScanKernel kernel, const Pcm& pcm)
{
    eaxa::XaFrameSearch search(quality, kernel);
    eaxa::XAHistorySlot history{1200, -900};
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    for (const std::size_t size : {28u * 100, 28u * 7 + 5, 28u * 193 + 8}) {
        search.EncodeChannel(std::span(pcm).subspan(at, size), history, out);
        at += size;
        out.push_back(static_cast<std::uint8_t>(history.History1));
        out.push_back(static_cast<std::uint8_t>(history.History2));
    }
    return out;
}

} // namespace

int main()
{
    using eaxa::ScanKernel;
    int status = 0;
    for (const auto& [kernel, name] : {std::pair{ScanKernel::Avx2, "avx2"}, std::pair{ScanKernel::Avx512, "avx512"}}) {
        if (!eaxa::ScanKernelRuns(kernel)) {
            std::printf("%s: not run by this processor\n", name);
            continue;
        }
        std::string differs;
        for (int kind = 0; kind < kSounds; ++kind) {
            const Pcm pcm = Sound(kind, 28 * 300 + 13);
            for (const eaxa::Quality quality : {eaxa::Quality::Fast, eaxa::Quality::Best})
                if (Code(quality, kernel, pcm) != Code(quality, ScanKernel::OneAtATime, pcm))
                    differs += " sound " + std::to_string(kind) + (quality == eaxa::Quality::Fast ? " fast" : " best");
        }
        if (differs.empty()) {
            std::printf("%s: the same frames as one at a time\n", name);
        } else {
            std::printf("%s: other frames than one at a time for%s\n", name, differs.c_str());
            status = 1;
        }
    }
    return status;
}

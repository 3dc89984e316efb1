// layer3_bench: decoding speed of the codec-23 decoder against mpg123 and ffmpeg on one MP3.
// Usage: layer3_bench file.mp3   (the MP3 is repacked into EA frames in memory first)
// Prints seconds per run (best of three) and the speed as a multiple of real time.
#include "support/Mp3Repack.h"

#include "codec/layer3/EaStreamDecoder.h"
#include "codec/layer3/Layer3Decoder.h"
#include "support/Command.h"
#include "support/Files.h"
#include "support/EaMovie.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>

namespace {

// Runs the callback three times and returns the shortest wall time in seconds, measured with
// steady_clock so clock adjustments cannot skew it; one slow run does not set the figure.
double BestOfThree(const std::function<void()>& run)
{
    // The start value is far above any run's time, so the first run always replaces it.
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void Report(const char* what, double seconds, double audioSeconds)
{
    // The speed is audio seconds divided by wall seconds: 10 s of audio decoded in 0.05 s prints
    // 200.0 x real time.
    std::printf("%-28s %8.3f s  %7.1f x real time\n", what, seconds, audioSeconds / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: layer3_bench file.mp3\n";
        return 2;
    }
    try {
        const std::string mp3 = argv[1];
        // Repacking, building the padded EA stream and splitting it into chunks all happen once,
        // outside the timed runs, so only decoding is measured for codec 23.
        const auto granules = eatest::RepackMp3(eatest::ReadFile(mp3));
        const auto stream = eatest::BuildEaStream(granules.channels, granules.sampleRate, granules.frames);
        const auto chunks = eatest::ReadEaChunks(stream, eatest::EaLayout::Padded);
        // Each granule is 576 samples per channel: 1000 granules at 44100 Hz give 576000 / 44100,
        // about 13.06 s.
        const double audioSeconds = static_cast<double>(granules.frames.size()) * 576.0 / granules.sampleRate;
        std::printf("%zu granules, %d channels, %d Hz: %.1f s of audio\n", granules.frames.size(), granules.channels,
                    granules.sampleRate, audioSeconds);

        auto decoder = std::make_unique<layer3::Layer3Decoder>();
        std::vector<float> left(layer3::kEaOutSamples), right(layer3::kEaOutSamples);
        std::vector<std::int16_t> pcm;
        std::size_t bytes = 0;
        Report("codec 23 (decoder + glue)", BestOfThree([&] {
                   // Resetting the decoder at the start of each run makes all three runs start
                   // from the same state; bytes is cleared so the final print counts one run, not
                   // three.
                   decoder->Init().Reset();
                   bytes = 0;
                   // Only SCDl chunks are decoded; pcm holds 16-bit samples, so each adds 2 bytes
                   // to the count.
                   for (const auto& chunk : chunks)
                       if (chunk.Id == ea::kSCDl) {
                           layer3::DecodeEaPayload(*decoder, chunk.Payload, granules.channels, left, right, pcm);
                           bytes += 2 * pcm.size();
                       }
               }),
               audioSeconds);
        // mpg123 and ffmpeg are timed as whole programs, including process start and reading the
        // file, and are skipped when not installed.
        if (eatest::HaveProgram("mpg123"))
            Report("mpg123 -t (whole program)",
                   BestOfThree([&] { eatest::Run("mpg123 -q -t " + eatest::Quote(mp3)); }), audioSeconds);
        if (eatest::HaveProgram("ffmpeg"))
            Report("ffmpeg -f null (whole program)",
                   BestOfThree([&] { eatest::Run("ffmpeg -v error -threads 1 -i " + eatest::Quote(mp3) + " -f null -"); }),
                   audioSeconds);
        std::printf("(%zu bytes of PCM per run)\n", bytes);
    } catch (const std::exception& e) {
        std::cerr << "layer3_bench: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

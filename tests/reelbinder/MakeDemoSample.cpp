// Writes the demo sample under samples/: a small AVI in the layout spoolcat writes (ten stand-in
// VP6 frames, handler "vp60") and an EA audio stream with a GSTR header (EA-XA, mono, a 394 Hz
// square wave), so that reelbinder-cli has something to convert. Usage: make_demo_sample FOLDER
#include "support/AviFixture.h"
#include "support/EaMovie.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace eatest;

namespace {

constexpr std::size_t kFrames = 10;
constexpr std::uint32_t kSamplesPerChunk = 441; // 11025 Hz at 25 frames per second

// One EA-XA frame of 28 samples: predictor 0, shift 0, 14 codes of +1 then 14 of -1 (+-4096).
void AppendSquareWaveFrame(std::vector<std::uint8_t>& data)
{
    data.push_back(0x00);
    data.insert(data.end(), 7, 0x11);
    data.insert(data.end(), 7, 0xFF);
}

std::vector<EaChunk> DemoAudioStream()
{
    // "GSTR", 4 unread bytes, then a marker, revision 3, mono, 11025 Hz, 4410 samples, end byte.
    std::vector<EaChunk> stream{{ea::kSCHl,
                                 {'G', 'S', 'T', 'R', 1, 0, 0, 0, 0xFD, 0x80, 0x01, 0x03, 0x82, 0x01, 0x01, 0x84,
                                  0x02, 0x2B, 0x11, 0x85, 0x02, 0x11, 0x3A, 0xFF}}};
    stream.push_back({ea::kSCCl, {0, 0, 0, kFrames}}); // big-endian in a GSTR stream
    for (std::size_t i = 0; i < kFrames; ++i) {
        std::vector<std::uint8_t> data = {0, 0, kSamplesPerChunk >> 8, kSamplesPerChunk & 0xFF, 0, 0, 0, 0};
        for (std::uint32_t s = 0; s < kSamplesPerChunk; s += 28)
            AppendSquareWaveFrame(data);
        stream.push_back({ea::kSCDl, data});
    }
    stream.push_back({ea::kSCEl, {}});
    return stream;
}

std::vector<std::uint8_t> DemoAvi()
{
    AviRecipe recipe{.Handler = ea::MakeFourCC("vp60"), .Scale = 1, .Rate = 25, .Width = 64, .Height = 48};
    for (std::size_t i = 0; i < kFrames; ++i)
        recipe.Movi.push_back(VideoChunk(recipe, FakeFrame(i, i % 5 == 0 ? 180 : 40 + 9 * i, i % 5 == 0), i % 5 == 0));
    return BuildAvi(recipe);
}

bool Write(const std::filesystem::path& name, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_demo_sample FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    if (!Write(folder / "reelbinder-demo.avi", DemoAvi()) ||
        !Write(folder / "reelbinder-demo.asf", JoinChunks(DemoAudioStream()))) {
        std::fprintf(stderr, "make_demo_sample: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}

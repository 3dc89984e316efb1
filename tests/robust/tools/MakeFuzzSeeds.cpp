// make-fuzz-seeds OUTDIR [SOUND...]: writes the seed inputs of every fuzz target, one folder per
// target, from the valid fixtures of the robustness tests, the samples bundled with the project,
// sound files (MP3 files also repacked into codec-23 streams), codec-23 frames, WAV and AIFF files
// and VP6 key frames built in code, and VP6 frames of the real movies where the shared samples are
// there.
#include "support/ValidFixtures.h"

#include "support/EaMovie.h"
#include "support/EaStream.h"
#include "support/FrameBuilder.h"
#include "support/Mp3Repack.h"
#include "support/Files.h"
#include "support/SoundFixtures.h"
#include "support/Vp6Frames.h"

#include <ea/ByteOrder.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#ifndef EAT_SOURCE_DIR
#error "EAT_SOURCE_DIR must name the source tree"
#endif

namespace fs = std::filesystem;
using eatest::Bytes;

namespace {

class SeedWriter {
public:
    explicit SeedWriter(fs::path root) : root_(std::move(root)) {}

    void Add(const std::string& target, const std::string& name, const Bytes& bytes)
    {
        fs::create_directories(root_ / target);
        std::ofstream out(root_ / target / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + (root_ / target / name).string());
        ++count_;
    }

    int Count() const { return count_; }

private:
    fs::path root_;
    int count_ = 0;
};

Bytes Sample(const std::string& name)
{
    std::ifstream in(fs::path(EAT_SOURCE_DIR) / "samples" / name, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the bundled sample " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The movie builder's fuzz input: the AVI's length, the AVI, the audio stream file.
Bytes MuxInput(const Bytes& avi, const Bytes& audio)
{
    Bytes input;
    eatest::AppendLE32(input, static_cast<std::uint32_t>(avi.size()));
    eatest::Append(input, avi);
    eatest::Append(input, audio);
    return input;
}

// The EA-XA fuzz input: a byte with channels, revision and byte order, then the SCDl payload.
Bytes EaxaInput(int channels, int revision, bool bigEndian, const Bytes& chunk)
{
    Bytes input;
    input.push_back(static_cast<std::uint8_t>(channels | (revision & 3) << 3 | (bigEndian ? 1 : 0) << 5));
    eatest::Append(input, std::span(chunk).subspan(8));
    return input;
}

// The Layer III fuzz input: the sample count, a byte with the caller's channels and where the
// frames split into two chunks (0x7F: all in the first), then the frames of a codec-23 payload.
Bytes Layer3Input(std::span<const std::uint8_t> payload, int channels, std::uint8_t split)
{
    Bytes input;
    eatest::Append(input, payload.first(4));
    input.push_back(static_cast<std::uint8_t>((channels == 2 ? 0x80 : 0) | split));
    eatest::Append(input, payload.subspan(12));
    return input;
}

// The sound-file fuzz input: a byte that chooses the run (rate, dither, codec, frame rate,
// header), then the file.
Bytes SoundInput(std::uint8_t choice, const Bytes& file)
{
    Bytes input{choice};
    eatest::Append(input, file);
    return input;
}

// Sound files as they are for the sound-file input, each with a few runs; codec-23 streams from
// the MP3 files among them: the whole stream for spoolcat, its first chunks for the decoder.
void WriteSoundFileSeeds(SeedWriter& seeds, const std::vector<std::string>& soundFiles)
{
    for (const eatest::SoundFixture& f : eatest::SoundFixtures())
        for (const int choice : {0x00, 0x0C, 0x35, 0xE3})
            seeds.Add("sound", f.Name + "-" + std::to_string(choice), SoundInput(static_cast<std::uint8_t>(choice), f.File));
    for (const std::string& name : soundFiles) {
        std::ifstream in(name, std::ios::binary);
        const Bytes sound{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        seeds.Add("sound", fs::path(name).filename().string(), SoundInput(0x00, sound));
        seeds.Add("sound", fs::path(name).filename().string() + "-48k", SoundInput(0x06, sound));
        if (fs::path(name).extension() != ".mp3")
            continue;
        const Bytes& mp3 = sound;
        const eatest::Mp3Granules granules = eatest::RepackMp3(mp3);
        eatest::StreamLayout layout;
        layout.granulesPerChunk = {6, 5};
        const std::string stem = fs::path(name).stem().string();
        seeds.Add("spoolcat", stem + ".asf", eatest::BuildEaStream(granules.channels, granules.sampleRate, granules.frames, layout));
        const eatest::ScdlPayloads chunks = eatest::SplitIntoChunks(granules.frames, layout);
        for (std::size_t i = 0; i < chunks.payloads.size() && i < 2; ++i)
            seeds.Add("layer3", stem + "-" + std::to_string(i), Layer3Input(chunks.payloads[i], granules.channels, i == 0 ? 0x7F : 0x40));
    }
}

// Codec-23 chunks built in code for the decoder's rarer paths: MPEG-2 and MPEG 2.5 granules,
// intensity stereo (MPEG-1 and the lower rates, long, short and mixed blocks, with and without
// middle/side), dual channel, and changes of channel mode and block type between granules.
void WriteLayer3FeatureSeeds(SeedWriter& seeds)
{
    struct Stream {
        const char* name;
        std::vector<std::uint8_t> headers; // one per granule
    };
    const Stream streams[] = {
        {"mpeg1-intensity", {0xC5, 0xC5, 0xC7, 0xC7, 0xC5, 0xC5}},
        {"mpeg2-24k-intensity-ms", {0x97, 0x97, 0x95, 0x95, 0x97, 0x97}},
        {"mpeg25-8k-intensity", {0x25, 0x27, 0x25, 0x27, 0x25, 0x27}},
        {"mpeg2-22k-mono", {0x8C, 0x8C, 0x8C, 0x8C, 0x8C, 0x8C}},
        {"mpeg25-12k-modes", {0x1C, 0x18, 0x10, 0x16, 0x15, 0x1C}},
        {"mpeg1-modes", {0xCC, 0xCC, 0xC8, 0xC8, 0xC5, 0xC5}},
    };
    using eatest::BlockKind;
    const BlockKind blocks[] = {BlockKind::Long, BlockKind::Short, BlockKind::Mixed,
                                BlockKind::Long, BlockKind::Short, BlockKind::Long};
    for (const Stream& s : streams) {
        eatest::Frames frames;
        for (std::size_t g = 0; g < s.headers.size(); ++g) {
            const std::uint8_t h = s.headers[g];
            // The right channel has fewer values: the bands above are intensity-coded.
            std::vector<eatest::ChannelPart> channels{eatest::PatternChannelFor(h, 0, blocks[g], 90)};
            if (((h >> 2) & 3u) != 3)
                channels.push_back(eatest::PatternChannelFor(h, 1, blocks[g], 30, static_cast<unsigned>(g)));
            frames.push_back(eatest::BuildFrame(h, (h >> 6) != 3 ? 0 : static_cast<int>(g % 2), channels));
        }
        const int channels = ((s.headers[0] >> 2) & 3u) == 3 ? 1 : 2;
        const Bytes payload = eatest::BuildScdlPayload(576 * 6 - 1105, frames);
        seeds.Add("layer3", s.name, Layer3Input(payload, channels, 0x7F));
        seeds.Add("layer3", std::string(s.name) + "-split", Layer3Input(payload, channels, 0x40));
        eatest::StreamLayout layout;
        layout.granulesPerChunk = {4, 2};
        seeds.Add("spoolcat", std::string(s.name) + ".asf", eatest::BuildEaStream(channels, 22050, frames, layout));
    }
}

// The VP6 fuzz input: frames one after the other, each after its 16-bit little-endian length.
Bytes Vp6Input(const std::vector<Bytes>& frames)
{
    Bytes input;
    for (const Bytes& f : frames) {
        input.push_back(static_cast<std::uint8_t>(f.size() & 0xFF));
        input.push_back(static_cast<std::uint8_t>(f.size() >> 8));
        eatest::Append(input, f);
    }
    return input;
}

// Key frames built in code in every version, profile and layout, a size change, a frame cut
// short; and runs of real frames (key and inter, range- and Huffman-coded) where the real movies
// are at hand.
void WriteVp6Seeds(SeedWriter& seeds)
{
    struct Variant {
        const char* Name;
        int Version;
        int Profile;
        bool TwoPartitions;
    };
    for (const Variant v : {Variant{"v7-simple", 7, 0, true}, Variant{"v7-simple-one-part", 7, 0, false},
                            Variant{"v6-simple", 6, 0, true}, Variant{"v8-advanced", 8, 3, true},
                            Variant{"v8-advanced-one-part", 8, 3, false}}) {
        eatest::KeyFrameRecipe r;
        r.MbCols = 4;
        r.MbRows = 3;
        r.Version = v.Version;
        r.Profile = v.Profile;
        r.TwoPartitions = v.TwoPartitions;
        r.DcToken = [](int row, int col, int block) { return (row * 5 + col * 3 + block) % 9 - 4; };
        const Bytes key = eatest::BuildKeyFrame(r);
        seeds.Add("vp6", v.Name, Vp6Input({key}));
        r.MbCols = 2;
        seeds.Add("vp6", std::string(v.Name) + "-resized", Vp6Input({key, eatest::BuildKeyFrame(r)}));
        seeds.Add("vp6", std::string(v.Name) + "-cut", Vp6Input({key, Bytes(key.begin(), key.end() - 12)}));
    }

    const fs::path samples = eatest::SharedSamples();
    if (samples.empty())
        return;
    struct Run {
        const char* Movie;
        std::size_t First; // frames 0, then First.. First + 3
    };
    for (const Run run : {Run{"THX_logo.vp6", 1}, Run{"THX_logo.vp6", 13}, Run{"Scene16.vp6", 1}, Run{"blank.vp6", 1}}) {
        const auto frames = eatest::MovieFrames(eatest::ReadEaChunks(eatest::ReadFile(samples / run.Movie),
                                                                     eatest::EaLayout::Padded));
        std::vector<Bytes> picked;
        for (std::size_t i : {std::size_t{0}, run.First, run.First + 1, run.First + 2, run.First + 3})
            if (i < frames.size() && frames[i].Data.size() <= 0xFFFF)
                picked.push_back(frames[i].Data);
        seeds.Add("vp6", fs::path(run.Movie).stem().string() + "-" + std::to_string(run.First), Vp6Input(picked));
    }
}

void WriteSeeds(SeedWriter& seeds, const std::vector<std::string>& soundFiles)
{
    WriteVp6Seeds(seeds);
    WriteSoundFileSeeds(seeds, soundFiles);
    WriteLayer3FeatureSeeds(seeds);
    Bytes twoStreams;
    for (const eatest::EaFixture& f : eatest::EaFixtures()) {
        const Bytes file = f.File();
        seeds.Add("spoolcat", f.Name, file);
        eatest::Append(twoStreams, file);
        eatest::Append(twoStreams, Bytes(5, 0));
        for (const eatest::EaPart& p : f.Parts) {
            if (p.Id == "SCHl")
                seeds.Add("audio_header", f.Name, Bytes(p.Chunk.begin() + 8, p.Chunk.end()));
            if (p.Id == "SCDl" && !p.Pcm.empty() && f.Codec == 10)
                seeds.Add("eaxa", f.Name + "-" + std::to_string(seeds.Count()),
                          EaxaInput(f.Channels, f.Revision, f.BigEndian, p.Chunk));
            if (p.Id == "SCDl" && f.Codec == 23)
                seeds.Add("layer3", f.Name + "-" + std::to_string(seeds.Count()),
                          Layer3Input(std::span(p.Chunk).subspan(8, p.Chunk.size() - 8 - (p.Chunk.size() & 1)), f.Channels, 0x7F));
        }
    }
    seeds.Add("spoolcat", "all-streams", twoStreams);
    seeds.Add("spoolcat", "chime.asf", Sample("chime.asf"));

    for (const eatest::MuxFixture& m : eatest::MuxFixtures()) {
        const Bytes avi = m.Avi();
        const Bytes audio = m.AudioFile();
        seeds.Add("moviemux", m.Name, MuxInput(avi, audio));
        seeds.Add("probes", m.Name + ".avi", avi);
        if (!audio.empty())
            seeds.Add("probes", m.Name + ".asf", audio);
    }
    const Bytes demoAvi = Sample("reelbinder-demo.avi"), demoAudio = Sample("reelbinder-demo.asf");
    seeds.Add("moviemux", "reelbinder-demo", MuxInput(demoAvi, demoAudio));
    seeds.Add("probes", "reelbinder-demo.avi", demoAvi);
    seeds.Add("probes", "reelbinder-demo.asf", demoAudio);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: make-fuzz-seeds OUTDIR [SOUND...]\n";
        return 2;
    }
    try {
        SeedWriter seeds(argv[1]);
        WriteSeeds(seeds, std::vector<std::string>(argv + 2, argv + argc));
        std::cout << seeds.Count() << " seeds in " << argv[1] << '\n';
    } catch (const std::exception& e) {
        std::cerr << "make-fuzz-seeds: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

// make-fuzz-seeds OUTDIR: writes the seed inputs of every fuzz target, one folder per target,
// from the valid fixtures of the robustness tests and the samples bundled with the project.
#include "support/ValidFixtures.h"

#include "EaStream.h"

#include <ea/ByteOrder.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#ifndef EAT_SOURCE_DIR
#error "EAT_SOURCE_DIR must name the source tree"
#endif

namespace fs = std::filesystem;
using robust::Bytes;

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

void WriteSeeds(SeedWriter& seeds)
{
    Bytes twoStreams;
    for (const robust::EaFixture& f : robust::EaFixtures()) {
        const Bytes file = f.File();
        seeds.Add("spoolcat", f.Name, file);
        eatest::Append(twoStreams, file);
        eatest::Append(twoStreams, Bytes(5, 0));
        for (const robust::EaPart& p : f.Parts) {
            if (p.Id == "SCHl")
                seeds.Add("audio_header", f.Name, Bytes(p.Chunk.begin() + 8, p.Chunk.end()));
            if (p.Id == "SCDl" && !p.Pcm.empty())
                seeds.Add("eaxa", f.Name + "-" + std::to_string(seeds.Count()),
                          EaxaInput(f.Channels, f.Revision, f.BigEndian, p.Chunk));
        }
    }
    seeds.Add("spoolcat", "all-streams", twoStreams);
    seeds.Add("spoolcat", "chime.asf", Sample("chime.asf"));

    for (const robust::MuxFixture& m : robust::MuxFixtures()) {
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
    if (argc != 2) {
        std::cerr << "usage: make-fuzz-seeds OUTDIR\n";
        return 2;
    }
    try {
        SeedWriter seeds(argv[1]);
        WriteSeeds(seeds);
        std::cout << seeds.Count() << " seeds in " << argv[1] << '\n';
    } catch (const std::exception& e) {
        std::cerr << "make-fuzz-seeds: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

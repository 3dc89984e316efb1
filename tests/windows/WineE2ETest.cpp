// The Windows builds of spoolcat, reelbinder-cli and tonesmith-cli, run through wine, against the
// Linux builds. Each case makes its inputs once and links them into two folders; each build runs in
// its own folder. Both folders must end with the same files, byte for byte, and the console texts
// must be the same apart from the Windows line end (CRLF) and the banner's bullet (0xFE there,
// U+25A0 here). The sound tools' cases read sound files made by sox and lame.
#include "support/EaStream.h"
#include "support/RiffWalker.h"
#include "support/AviFixture.h"
#include "support/AviLayouts.h"
#include "support/EaMovie.h"
#include "support/ScratchDir.h"
#include "support/Command.h"
#include "support/Files.h"

#include "codec/eaxa/XaCandidateScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <thread>

#include <csignal>

namespace fs = std::filesystem;
using eatest::Bytes;
using eatest::Quote;

namespace {

const fs::path kShared = EAT_SHARED_DIR;
const fs::path kProjectSamples = fs::path(EAT_SOURCE_DIR) / "samples";
const fs::path kWindowsBin = WINDOWS_BIN_DIR;

// wine in the test's own prefix, quiet, with the Unix side's names read as UTF-8.
const std::string kWine = std::string("env -u NO_COLOR WINEPREFIX=") + Quote(WINE_PREFIX) +
                          " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8 " + Quote(WINE) + " ";

enum class Tool { Spoolcat, ReelbinderCli, TonesmithCli };

std::string LinuxProgram(Tool tool)
{
    switch (tool) {
    case Tool::Spoolcat: return Quote(SPOOLCAT_EXE);
    case Tool::ReelbinderCli: return Quote(REELBINDER_CLI_EXE);
    case Tool::TonesmithCli: break;
    }
#ifdef TONESMITH_CLI_EXE
    return Quote(TONESMITH_CLI_EXE);
#else
    return "false"; // no case runs it in a build without sound files
#endif
}

fs::path WindowsExe(Tool tool)
{
    switch (tool) {
    case Tool::Spoolcat: return kWindowsBin / "spoolcat.exe";
    case Tool::ReelbinderCli: return kWindowsBin / "reelbinder-cli.exe";
    case Tool::TonesmithCli: break;
    }
    return kWindowsBin / "tonesmith-cli.exe";
}

// The Windows build reads sound files where it has tonesmith-cli.exe: both come with the sound
// libraries (scripts/build-windows-deps).
bool HaveWindowsSoundFiles() { return fs::exists(WindowsExe(Tool::TonesmithCli)); }

std::string Wine(Tool tool) { return kWine + Quote(WindowsExe(tool).string()); }

bool HaveWindowsBuild()
{
    return fs::exists(WindowsExe(Tool::Spoolcat)) && fs::exists(WindowsExe(Tool::ReelbinderCli));
}

#define SKIP_WITHOUT_WINDOWS_BUILD()                                                                          \
    if (!HaveWindowsBuild())                                                                                  \
    GTEST_SKIP() << "no spoolcat.exe and reelbinder-cli.exe in " << kWindowsBin                               \
                 << " (scripts/build-windows makes them)"

// A folder's entries with their bytes; links, folders and files over the limit are named only.
struct Entry {
    bool Link = false;
    Bytes Content;
    bool operator==(const Entry&) const = default;
};
using Folder = std::map<std::string, Entry>;

Folder ReadFolder(const fs::path& dir, std::uintmax_t limit = UINTMAX_MAX)
{
    Folder folder;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink() || !e.is_regular_file() || e.file_size() > limit)
            folder[name] = Entry{true, {}};
        else
            folder[name] = Entry{false, eatest::ReadFile(e.path())};
    }
    return folder;
}

std::vector<std::string> Names(const Folder& folder)
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : folder)
        names.push_back(name + (entry.Link ? " (linked)" : ""));
    return names;
}

struct Outcome {
    int Status = -1;
    std::string Out;
    std::string Err;
    Folder Files;
};

Outcome RunIn(const fs::path& dir, const std::string& program, const std::vector<std::string>& args)
{
    std::string command = "cd ";
    command += Quote(dir.string()) + " && " + program;
    for (const std::string& arg : args) {
        command += ' ';
        command += Quote(arg);
    }
    const eatest::CommandResult r = eatest::Run(command + " </dev/null");
    return {r.ExitCode, r.Out, r.Err, ReadFolder(dir)};
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    for (std::size_t at = 0;;) {
        const std::size_t found = text.find(from, at);
        result.append(text.substr(at, found == std::string_view::npos ? found : found - at));
        if (found == std::string_view::npos)
            return result;
        result.append(to);
        at = found + from.size();
    }
}

// A Windows console text as the Linux build writes it. 0xFE never occurs in UTF-8.
std::string AsLinuxText(const std::string& text)
{
    return ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\xFE", "\u25A0");
}

// --- Inputs made in code -------------------------------------------------------------------------

// A sweep with a little noise, interleaved.
std::vector<std::int16_t> Signal(int channels, std::size_t frames)
{
    std::vector<std::int16_t> pcm;
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            noise = noise * 1664525u + 1013904223u;
            const double t = static_cast<double>(i) / 22050.0;
            const double tone = 14000.0 * std::sin(2.0 * std::numbers::pi * (150.0 + 2500.0 * t) * t + ch);
            pcm.push_back(static_cast<std::int16_t>(tone + static_cast<double>(noise >> 21) - 1024.0));
        }
    return pcm;
}

std::function<void()> WriteEaxa(std::string name, eatest::EaxaStreamOptions options, std::size_t frames)
{
    return [=] {
        const auto pcm = Signal(options.Channels, frames);
        eatest::WriteFile(name, eatest::EaxaStream(options, pcm));
    };
}

// A movie whose sample count comes after the first frame, as in the real ones: MVhd, SCHl, MV0K,
// SCCl, then SCDl and MV0F in turn, SCEl. Frames of odd size are followed by a pad byte.
std::function<void()> WriteMovie(std::string name)
{
    return [=] {
        const eatest::EaxaStreamOptions o{.Channels = 2, .SampleRate = 22050, .SamplesPerChunk = 882};
        const auto pcm = Signal(2, 882 * 4);
        const std::vector<Bytes> audio = eatest::EncodeEaxaChunks(o, pcm);
        Bytes movie = eatest::Chunk("MVhd", eatest::MovieHeader(64, 48, 4, 40, 25, 1));
        eatest::Append(movie, eatest::Chunk("SCHl", eatest::EaxaStreamHeader(o, 882 * 4)));
        for (std::size_t i = 0; i < audio.size(); ++i) {
            eatest::Append(movie, eatest::Chunk(i == 0 ? "MV0K" : "MV0F", eatest::FakeFrame(i, 21 + i, i == 0)));
            if (i == 0)
                eatest::Append(movie, eatest::Chunk("SCCl", Bytes{4, 0, 0, 0}));
            eatest::Append(movie, eatest::Chunk("SCDl", audio[i]));
        }
        eatest::Append(movie, eatest::Chunk("SCEl", {}));
        eatest::WriteFile(name, movie);
    };
}

void TwoMovies()
{
    WriteMovie("a.vp6")();
    WriteMovie("b.vp6")();
}

// A movie around an audio stream file's chunks: a frame before each SCDl, the count after the
// first frame.
[[maybe_unused]] std::function<void()> WrapInMovie(std::string stream, std::string movie)
{
    return [=] {
        const std::vector<eatest::EaChunk> chunks = eatest::ReadEaChunks(eatest::ReadFile(stream), eatest::EaLayout::Padded);
        const auto frameCount = std::count_if(chunks.begin(), chunks.end(), [](const auto& c) { return c.Id == ea::kSCDl; });
        Bytes out = eatest::Chunk("MVhd", eatest::MovieHeader(64, 48, static_cast<std::uint32_t>(frameCount), 64, 25, 1));
        Bytes count;
        std::size_t frames = 0;
        for (const eatest::EaChunk& c : chunks) {
            if (c.Id == ea::kSCCl) {
                count = eatest::Chunk("SCCl", c.Payload);
                continue;
            }
            if (c.Id == ea::kSCDl) {
                eatest::Append(out, eatest::Chunk(frames == 0 ? "MV0K" : "MV0F", eatest::FakeFrame(frames, 33, frames == 0)));
                if (frames++ == 0)
                    eatest::Append(out, count);
            }
            eatest::Append(out, eatest::Chunk(ea::FourCCText(c.Id).data(), c.Payload));
        }
        eatest::WriteFile(movie, out);
    };
}

// Writes head, then `gap` zero bytes as a hole (no disk space taken), then tail.
void WriteWithHole(const fs::path& name, std::span<const std::uint8_t> head, std::uint64_t gap,
                   std::span<const std::uint8_t> tail)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    out.seekp(static_cast<std::streamoff>(head.size() + gap));
    out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    ASSERT_TRUE(out.good()) << name;
}

constexpr std::uint64_t k2GiB = std::uint64_t{1} << 31;

// Two audio streams, the second past 2 GiB: the run seeks and sizes with 64-bit offsets.
void WriteStreamsPast2GiB()
{
    const Bytes stream = eatest::EaxaStream({.Channels = 1, .SamplesPerChunk = 700}, Signal(1, 3000));
    WriteWithHole("big.asf", stream, k2GiB, stream);
}

// An AVI whose "movi" list starts past 2 GiB: the JUNK chunk after "hdrl" grows by 2 GiB of zeros.
void WriteAviPast2GiB()
{
    const Bytes avi = eatest::BuildAvi(
        eatest::Interleaved({.PcmStream = true, .Junk = true}, eatest::kOddSizes, eatest::kKeys).Recipe);
    const eatest::RiffEntry junk = *eatest::FindChunk(avi, ea::riff::ListHead::kBytes, avi.size(), "JUNK");
    const std::size_t payloadEnd = junk.End();
    Bytes head(avi.begin(), avi.begin() + static_cast<std::ptrdiff_t>(payloadEnd));
    ea::StoreLE32(head.data() + 4, static_cast<std::uint32_t>(eatest::LE32(avi, 4) + k2GiB));
    ea::StoreLE32(head.data() + junk.Head() + 4, static_cast<std::uint32_t>(junk.Size + k2GiB));
    WriteWithHole("big.avi", head, k2GiB, std::span(avi).subspan(payloadEnd));
}

std::function<void()> WriteAviAndAudio(std::function<eatest::Movi()> layout)
{
    return [=] {
        eatest::WriteFile("in.avi", eatest::BuildAvi(layout().Recipe));
        eatest::WriteFile("in.asf", eatest::JoinChunks(eatest::MakeAudioStream(4)));
    };
}

// The plain AVI with its second frame's size running past the "movi" list: the conversion fails
// while the movie is being written.
void WriteBrokenAviAndTarget()
{
    Bytes avi = eatest::BuildAvi(
        eatest::Interleaved({.PcmStream = true}, eatest::kOddSizes, eatest::kKeys).Recipe);
    const std::size_t secondFrame = eatest::ChunkNamed(eatest::RiffTree(avi), "00dc", 1).Head();
    ea::StoreLE32(avi.data() + secondFrame + 4, 0x10000);
    eatest::WriteFile("in.avi", avi);
    eatest::WriteFile("out.vp6", Bytes{'o', 'l', 'd'});
}

void CopyDemoSample()
{
    fs::copy_file(kProjectSamples / "reelbinder-demo.avi", "клип.avi");
    fs::copy_file(kProjectSamples / "reelbinder-demo.asf", "звук.asf");
}

// A sound file made by sox from its synthesiser: "sox -n ARGS".
void Sox(const std::string& args)
{
    const eatest::CommandResult r = eatest::Run("sox -n " + args);
    ASSERT_EQ(r.ExitCode, 0) << "sox -n " << args << ": " << r.Err;
}

std::function<void()> SoxFile(std::string args)
{
    return [=] { Sox(args); };
}

// An MP3 made by lame (constant bit rate) from a sox sound: "sox -n FORMAT lame-in.wav EFFECTS".
std::function<void()> LameFile(std::string format, std::string effects, std::string name, int kbps)
{
    return [=] {
        Sox(format + " lame-in.wav " + effects);
        const eatest::CommandResult r =
            eatest::Run("lame --quiet -b " + std::to_string(kbps) + " lame-in.wav " + Quote(name) + " && rm lame-in.wav");
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
    };
}

// The demo movie's AVI (10 frames at 25 per second) with a sound file of its length.
std::function<void()> DemoVideoWith(std::function<void()> sound)
{
    return [=] {
        fs::copy_file(kProjectSamples / "reelbinder-demo.avi", "клип.avi");
        sound();
    };
}

// --- The cases -----------------------------------------------------------------------------------

struct Case {
    std::string Name;
    Tool Program;
    std::function<void()> Prepare; // writes the inputs into the current folder
    std::vector<std::string> Args;
    int Status;                     // the Linux build's exit status
    std::vector<std::string> Made;  // files the run writes or replaces
    std::vector<std::string> WindowsArgs{}; // the Windows run's, when they differ
    std::string Shared{};           // a file of the shared folder (a real movie, a codec-23 stream), linked in
    bool SoundFiles = false;        // needs sound-file input in both builds
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

std::vector<Case> Cases()
{
    using enum Tool;
    std::vector<Case> cases = {
        {"SpoolcatUsage", Spoolcat, {}, {}, 0, {}},
        {"SpoolcatMissingInput", Spoolcat, {}, {"нет.vp6"}, 1, {}},
        {"EaxaMonoPT", Spoolcat, WriteEaxa("mono.asf", {.Channels = 1, .SampleRate = 22050, .SamplesPerChunk = 1000}, 30000),
         {"mono.asf"}, 0, {"mono.wav"}},
        {"EaxaStereoPTRevision1", Spoolcat,
         WriteEaxa("stereo.mad", {.Channels = 2, .SampleRate = 32000, .Revision = 1, .CodecItem = false, .SamplesPerChunk = 777}, 20000),
         {"stereo.mad"}, 0, {"stereo.wav"}},
        {"EaxaStereoGSTRUnicodeName", Spoolcat,
         WriteEaxa("фильм.asf", {.Channels = 2, .SampleRate = 44100, .Revision = 3, .Gstr = true, .CodecItem = false,
                                 .SamplesPerChunk = 1456, .PcmFrameEvery = 9}, 25000),
         {"фильм.asf"}, 0, {"фильм.wav"}},
        {"MovieUnicodeName", Spoolcat, WriteMovie("ムービー.vp6"), {"ムービー.vp6"}, 0, {"ムービー.avi"}},
        {"InputInAFolder", Spoolcat,
         [] {
             fs::create_directory("sub");
             WriteMovie("sub/a.b.vp6")();
         },
         {"sub/a.b.vp6"}, 0, {"a.b.avi"}, {"sub\\a.b.vp6"}},
        {"SecondStreamPast2GiB", Spoolcat, WriteStreamsPast2GiB, {"big.asf"}, 0, {"big.wav", "big_1.wav"}},
        // The command line: several files, the options, the exit statuses.
        {"SpoolcatSeveralFiles", Spoolcat, TwoMovies, {"a.vp6", "нет.vp6", "b.vp6"}, 1, {"a.avi", "b.avi"}},
        {"SpoolcatNoOverwriteQuiet", Spoolcat,
         [] {
             TwoMovies();
             eatest::WriteFile("a.avi", Bytes{'o', 'l', 'd'});
         },
         {"-q", "-n", "a.vp6", "--", "b.vp6"}, 0, {"b.avi"}},
        // The finished output is renamed over the file of its name.
        {"SpoolcatReplacesOutput", Spoolcat,
         [] {
             TwoMovies();
             eatest::WriteFile("a.avi", Bytes{'o', 'l', 'd'});
         },
         {"a.vp6"}, 0, {"a.avi"}},
        {"SpoolcatOutputDir", Spoolcat,
         [] {
             TwoMovies();
             fs::create_directory("out");
         },
         {"--output-dir", "out", "a.vp6", "-o", "nowhere", "b.vp6"}, 1, {}},
        {"SpoolcatOwnInput", Spoolcat, WriteMovie("movie.avi"), {"movie.avi"}, 1, {}},
        {"SpoolcatUsageError", Spoolcat, {}, {"-y"}, 2, {}},
        // What a file lacks: told the same way, with the same statuses and files.
        {"SpoolcatNoEaStream", Spoolcat, [] { eatest::WriteFile("notes.txt", Bytes{'h', 'i', '\n'}); }, {"notes.txt"}, 1, {}},
        {"SpoolcatCutMovie", Spoolcat,
         [] {
             WriteMovie("cut.vp6")();
             Bytes movie = eatest::ReadFile("cut.vp6");
             movie.resize(movie.size() - 100);
             eatest::WriteFile("cut.vp6", movie);
         },
         {"cut.vp6"}, 1, {"cut.avi"}},
        {"SpoolcatDamagedChunkSize", Spoolcat,
         [] {
             WriteMovie("bad.vp6")();
             Bytes movie = eatest::ReadFile("bad.vp6");
             const auto chunks = eatest::ReadEaChunks(movie, eatest::EaLayout::Padded);
             std::size_t at = 0;
             for (std::size_t i = 0; i < 5; ++i) // MVhd SCHl MV0K SCCl SCDl: the next is the second frame
                 at += ea::ChunkHeader::kBytes + chunks[i].Payload.size() + chunks[i].Payload.size() % 2;
             ea::StoreLE32(movie.data() + at + 4, 0xF0000000);
             eatest::WriteFile("bad.vp6", movie);
         },
         {"bad.vp6"}, 1, {"bad.avi"}},
        // Two inputs of one run with one output name: the second is refused.
        {"SpoolcatSameOutputTwice", Spoolcat,
         [] {
             WriteMovie("a.vp6")();
             fs::create_directory("sub");
             WriteMovie("sub/a.vp6")();
         },
         {"-q", "a.vp6", "sub/a.vp6"}, 1, {"a.avi"}, {"-q", "a.vp6", "sub\\a.vp6"}},
        {"SpoolcatWavBeside", Spoolcat, WriteMovie("a.vp6"), {"--wav", "a.vp6"}, 0, {"a.avi", "a.wav"}},
    };
    for (const std::string movie : {"THX_logo", "ealogo", "Scene16", "blank"})
        cases.push_back({"RealMovie_" + movie, Spoolcat, {}, {movie + ".vp6"}, 0, {movie + ".avi"}, {},
                         "samples/" + movie + ".vp6"});
#ifdef EAT_HAVE_LAYER3
    // The codec-23 streams made from the MPEG conformance streams, the lower sample rates and
    // intensity stereo among them.
    for (const std::string stream : {"l3-compl", "l3-he_32khz", "l3-he_44khz", "l3-he_48khz", "l3-hecommon", "l3-si",
                                     "l3-si_block", "l3-si_huff", "l3-sin1k0db", "l3-he_mode", "M2L3_bitrate_24_all"})
        cases.push_back({"Codec23_" + stream, Spoolcat, {}, {stream + ".asf"}, 0, {stream + ".wav"}, {},
                         "conformance/" + stream + ".asf"});
    cases.push_back({"Codec23Movie", Spoolcat, WrapInMovie("l3-sin1k0db.asf", "sinus.vp6"), {"sinus.vp6"}, 0,
                     {"sinus.avi"}, {}, "conformance/l3-sin1k0db.asf"});
#endif

    for (const eatest::LayoutCase& layout : eatest::AviLayouts())
        cases.push_back({std::string("AviLayout_") + layout.Name, ReelbinderCli, WriteAviAndAudio(layout.Make),
                         {"in.avi", "-a", "in.asf", "-o", "out.vp6"}, 0, {"out.vp6"}});
    std::vector<Case> more = {
        {"DemoUnicodeNamesDefaultOutput", ReelbinderCli, CopyDemoSample, {"клип.avi", "-a", "звук.asf"}, 0, {"клип.vp6"}},
        {"ReplacesExistingMovie", ReelbinderCli,
         [] {
             CopyDemoSample();
             eatest::WriteFile("old.vp6", Bytes{'o', 'l', 'd'});
         },
         {"клип.avi", "-o", "old.vp6"}, 0, {"old.vp6"}},
        {"FailureLeavesTargetAlone", ReelbinderCli, WriteBrokenAviAndTarget, {"in.avi", "-o", "out.vp6"}, 1, {}},
        {"MissingVideo", ReelbinderCli, {}, {"нет.avi"}, 1, {}},
        {"TextFileAsVideo", ReelbinderCli, [] { eatest::WriteFile("text.avi", Bytes{'t', 'e', 'x', 't'}); },
         {"text.avi"}, 1, {}},
        {"OutputIsOwnInput", ReelbinderCli, [] { fs::copy_file(kProjectSamples / "reelbinder-demo.avi", "same.vp6"); },
         {"same.vp6"}, 1, {}},
        {"AviPast2GiB", ReelbinderCli, WriteAviPast2GiB, {"big.avi", "-o", "big.vp6"}, 0, {"big.vp6"}},
        // The null device is written into, not replaced: nothing appears.
        {"OutputIsTheNullDevice", ReelbinderCli, CopyDemoSample, {"клип.avi", "-a", "звук.asf", "-o", "/dev/null"}, 0,
         {}, {"клип.avi", "-a", "звук.asf", "-o", "NUL"}},
    };
    cases.insert(cases.end(), more.begin(), more.end());

#ifdef TONESMITH_CLI_EXE
    // The sound libraries of both builds (the same Debian versions) read the same samples, and
    // the encoders code them alike: EA-XA in both searches, with every kernel this processor
    // runs, and codec 23 through libmp3lame.
    const std::string stereo = "-b 16 -r 44100 -c 2 in.wav synth 3 pluck C3 pluck G3 vol 0.7";
    std::vector<Case> sound = {
        {"TonesmithWavBest", TonesmithCli, SoxFile(stereo), {"in.wav", "out.asf"}, 0, {"out.asf"}},
        {"TonesmithWavFastPtAt2997", TonesmithCli, SoxFile(stereo),
         {"in.wav", "out.dat", "--quality", "fast", "--header", "pt", "--fps", "30000/1001"}, 0, {"out.dat"}},
        {"TonesmithSixChannels", TonesmithCli,
         SoxFile("-b 16 -r 22050 -c 6 in.wav synth 1 sine 200 sine 300 sine 400 sine 500 sine 600 sine 700"),
         {"in.wav", "out.asf", "--quality", "fast"}, 0, {"out.asf"}},
        {"TonesmithFlac24BitDither", TonesmithCli, SoxFile("-b 24 -r 32000 -c 1 in.flac synth 2 sine 300-3000 vol 0.8"),
         {"in.flac", "out.asf", "--dither"}, 0, {"out.asf"}},
        {"TonesmithMp3Fast", TonesmithCli, LameFile("-b 16 -r 44100 -c 2", "synth 2 pluck A2 pluck E3", "in.mp3", 128),
         {"in.mp3", "out.asf", "--quality", "fast"}, 0, {"out.asf"}},
        {"TonesmithWavCodec23", TonesmithCli, SoxFile(stereo), {"in.wav", "out.asf", "--codec", "23", "--bitrate", "192"}, 0,
         {"out.asf"}},
        {"TonesmithFlacCodec23Mpeg2", TonesmithCli, SoxFile("-b 16 -r 22050 -c 1 in.flac synth 2 pluck A2 vol 0.8"),
         {"in.flac", "out.asf", "--codec", "23"}, 0, {"out.asf"}},
        {"TonesmithMp3Codec23", TonesmithCli, LameFile("-b 16 -r 32000 -c 2", "synth 2 sine 440 sine 660", "in.mp3", 96),
         {"in.mp3", "out.asf", "--codec", "23", "--bitrate", "128"}, 0, {"out.asf"}},
        {"TonesmithUnicodeNames", TonesmithCli, SoxFile("-b 16 -r 22050 -c 1 звук.wav synth 1 pluck C4"),
         {"звук.wav", "звук.asf"}, 0, {"звук.asf"}},
        {"TonesmithNotASoundFile", TonesmithCli, [] { eatest::WriteFile("notes.wav", Bytes{'t', 'e', 'x', 't'}); },
         {"notes.wav", "out.asf"}, 1, {}},
        {"TonesmithUsageError", TonesmithCli, {}, {"in.wav", "out.asf", "--no-such-option"}, 2, {}},
        {"SoundFileWav", ReelbinderCli, DemoVideoWith(SoxFile("-b 16 -r 44100 -c 2 звук.wav synth 0.4 pluck C3")),
         {"клип.avi", "-a", "звук.wav", "-o", "out.vp6"}, 0, {"out.vp6"}},
        {"SoundFileFlacCodec23", ReelbinderCli, DemoVideoWith(SoxFile("-b 24 -r 32000 -c 1 in.flac synth 0.4 sine 500")),
         {"клип.avi", "-a", "in.flac", "--codec", "23"}, 0, {"клип.vp6"}},
        {"SoundFileMp3", ReelbinderCli, DemoVideoWith(LameFile("-b 16 -r 44100 -c 2", "synth 0.4 pluck G2", "in.mp3", 160)),
         {"клип.avi", "-a", "in.mp3", "-o", "out.vp6"}, 0, {"out.vp6"}},
    };
    for (Case& c : sound)
        c.SoundFiles = true;
    cases.insert(cases.end(), sound.begin(), sound.end());
#endif
    return cases;
}

class WindowsBuild : public testing::TestWithParam<Case> {};

TEST_P(WindowsBuild, SameFilesAndTextsAsTheLinuxBuild)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    const Case& c = GetParam();
    const fs::path shared = kShared / c.Shared;
    if (!c.Shared.empty() && !fs::exists(shared))
        GTEST_SKIP() << shared << " is not there";
    if (c.SoundFiles && !HaveWindowsSoundFiles())
        GTEST_SKIP() << "the Windows build in " << kWindowsBin << " has no sound-file input (no tonesmith-cli.exe)";

    eatest::ScratchDir dir;
    fs::create_directory("inputs");
    fs::current_path("inputs");
    if (!c.Shared.empty())
        fs::create_symlink(shared, shared.filename());
    if (c.Prepare)
        c.Prepare();
    fs::current_path(dir.Path());
    // Small inputs are copied, so that a file the run replaces is a real one; large ones and
    // folders are linked, and never read back.
    const Folder inputs = ReadFolder("inputs", 1 << 20);
    for (const char* side : {"linux", "windows"}) {
        fs::create_directory(side);
        for (const fs::directory_entry& input : fs::directory_iterator("inputs")) {
            const fs::path copy = fs::path(side) / input.path().filename();
            if (inputs.at(input.path().filename().string()).Link)
                fs::create_symlink(fs::absolute(input.path()), copy);
            else
                fs::copy_file(input.path(), copy);
        }
    }

    const Outcome linux = RunIn(dir.Path() / "linux", LinuxProgram(c.Program), c.Args);
    const Outcome windows = RunIn(dir.Path() / "windows", Wine(c.Program),
                                  c.WindowsArgs.empty() ? c.Args : c.WindowsArgs);

    // The Linux build does what the case is about, so that two failures never compare equal.
    ASSERT_EQ(linux.Status, c.Status) << linux.Err;
    for (const std::string& name : c.Made) {
        const auto made = linux.Files.find(name);
        const auto before = inputs.find(name);
        EXPECT_TRUE(made != linux.Files.end() && !made->second.Link &&
                    (before == inputs.end() || before->second != made->second))
            << name << " not written";
    }

    EXPECT_EQ(windows.Status, linux.Status) << windows.Err;
    EXPECT_EQ(AsLinuxText(windows.Out), linux.Out);
    EXPECT_EQ(AsLinuxText(windows.Err), linux.Err);
    EXPECT_EQ(Names(windows.Files), Names(linux.Files));
    for (const auto& [name, entry] : linux.Files) {
        const auto other = windows.Files.find(name);
        if (other != windows.Files.end()) {
            EXPECT_TRUE(other->second == entry) << name << " differs between the builds";
        }
    }
}

// Test names take letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Wine, WindowsBuild, testing::ValuesIn(Cases()), [](const auto& p) {
    std::string name = p.param.Name;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

// The console as a terminal shows it: text attributes become SGR codes, cursor moves become
// spaces, and the rest of the terminal control is dropped, as are carriage returns.
std::string Screen(std::string_view raw)
{
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r')
            continue;
        if (raw[i] != '\x1b' || i + 1 >= raw.size() || raw[i + 1] != '[') {
            text += raw[i];
            continue;
        }
        std::size_t end = i + 2;
        while (end < raw.size() && !(raw[end] >= '@' && raw[end] <= '~'))
            ++end;
        if (end >= raw.size())
            break;
        const std::string_view parameters = raw.substr(i + 2, end - i - 2);
        if (raw[end] == 'm')
            text.append(raw.substr(i, end - i + 1));
        else if (raw[end] == 'C')
            text.append(parameters.empty() ? 1 : static_cast<std::size_t>(std::stoi(std::string(parameters))), ' ');
        i = end;
    }
    return text;
}

// Under a terminal wine gives the program a console and shows its text attributes as SGR codes:
// the banner's colours 12, 10 and 7 arrive as bright red, bright green and the default. A file
// name on standard error reaches the console as typed.
TEST(WindowsConsole, BannerColoursAndUnicodeNames)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    if (!eatest::HaveProgram("script"))
        GTEST_SKIP() << "no 'script' to give the program a terminal";
    eatest::ScratchDir dir;
    const auto onConsole = [](Tool tool, const std::string& args) {
        return Screen(eatest::Run("script -qec " + Quote(kWine + Quote(WindowsExe(tool).string()) + " " + args) +
                                  " /dev/null </dev/null").Out);
    };
    std::string screen = onConsole(Tool::Spoolcat, "нет.vp6");
    EXPECT_NE(screen.find("\x1b[91mThat's an EARLY BETA version. It IS contain bugs. It WILL crash. I KNOW that.\n"
                          "\x1b[92mTo play the AVI files"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("\x1b[mUhOh. Something went wrong. I give up.\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("spoolcat: cannot open 'нет.vp6': No such file or directory"), std::string::npos) << screen;

    screen = onConsole(Tool::ReelbinderCli, "нет.avi");
    EXPECT_NE(screen.find("Cannot open file \"нет.avi\""), std::string::npos) << screen;
}

// Ctrl-C in the middle of a run (wine turns the signal into the console's control event): the
// temporary output goes and the file it would have replaced stays as it was.
TEST(WindowsConsole, CtrlCRemovesTheTemporaryOutput)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    eatest::ScratchDir dir;
    // A movie of 400 frames of 512 KiB whose payloads are holes: long to copy, cheap to make.
    constexpr std::uint32_t kFrames = 400, kFrameBytes = 512 << 10;
    {
        std::ofstream out("big.vp6", std::ios::binary);
        const Bytes header = eatest::Chunk("MVhd", eatest::MovieHeader(64, 48, kFrames, kFrameBytes, 25, 1));
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        std::uint64_t at = header.size();
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            Bytes head{'M', 'V', '0', static_cast<std::uint8_t>(i == 0 ? 'K' : 'F')};
            eatest::AppendLE32(head, kFrameBytes + 8);
            out.seekp(static_cast<std::streamoff>(at));
            out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
            at += kFrameBytes + 8;
        }
        out.seekp(static_cast<std::streamoff>(at - 1));
        out.put(0);
    }
    eatest::WriteFile("big.avi", Bytes{'o', 'l', 'd'});
    const auto hasTemporary = [&] {
        const auto names = dir.Names();
        return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".tmp"); });
    };
    eatest::RunningProgram run({"/bin/sh", "-c", "exec " + kWine + Quote(WindowsExe(Tool::Spoolcat).string()) + " -q big.vp6"});
    for (int i = 0; i < 60000 && !hasTemporary() && run.Running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(run.Running()) << "the run ended before it could be interrupted";
    ASSERT_TRUE(hasTemporary());
    run.Signal(SIGINT);
    run.Wait();
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"big.vp6", "big.avi"}));
    EXPECT_EQ(eatest::ReadFile("big.avi"), (Bytes{'o', 'l', 'd'}));
}

// The encoder's vector kernels in the Windows build, with its stack and calling convention: each
// one this processor runs (under wine the same as here) gives the frames of one at a time.
TEST(WindowsEncoder, VectorKernelsGiveTheFramesOfOneAtATime)
{
    const fs::path tool = kWindowsBin / "xa-kernels.exe";
    if (!fs::exists(tool))
        GTEST_SKIP() << "no xa-kernels.exe in " << kWindowsBin << " (scripts/build-windows makes it)";
    const eatest::CommandResult r = eatest::Run(kWine + Quote(tool.string()) + " </dev/null");
    const std::string out = AsLinuxText(r.Out);
    EXPECT_EQ(r.ExitCode, 0) << out << r.Err;
    bool ran = false;
    for (const auto& [kernel, name] : {std::pair{eaxa::ScanKernel::Avx2, "avx2"}, std::pair{eaxa::ScanKernel::Avx512, "avx512"}}) {
        if (!eaxa::ScanKernelRuns(kernel))
            continue;
        ran = true;
        EXPECT_NE(out.find(std::string(name) + ": the same frames as one at a time\n"), std::string::npos) << out;
    }
    if (!ran)
        GTEST_SKIP() << "this processor runs no vector kernel";
}

#ifdef TONESMITH_CLI_EXE
std::vector<std::int16_t> DecodedPcm(const fs::path& stream)
{
    const eatest::CommandResult r = eatest::Run(Quote(SPOOLCAT_EXE) + " -q -o " + Quote(stream.parent_path()) + " " + Quote(stream));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    fs::path wav = stream;
    wav.replace_extension(".wav");
    const Bytes file = eatest::ReadFile(wav);
    for (const eatest::RiffEntry& e : eatest::RiffChildren(file, 12, file.size()))
        if (e.Id == "data")
            return eatest::Samples(std::span(file).subspan(e.Offset, std::min<std::size_t>(e.Size, file.size() - e.Offset)));
    ADD_FAILURE() << wav << " has no data chunk";
    return {};
}

// Resampling is where the builds may differ: libsoxr designs its filter with the C library's
// sines and exponentials, whose last bits differ between glibc and MinGW, and a sample that lands
// on the other side of a rounding changes the EA-XA frames around it. The streams have the same
// chunks, and their sound stays within a hair of each other.
TEST(WindowsTonesmith, ResampledSoundAgreesWithTheLinuxBuild)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    if (!HaveWindowsSoundFiles())
        GTEST_SKIP() << "no tonesmith-cli.exe in " << kWindowsBin;
    eatest::ScratchDir dir;
    Sox("-b 16 -r 44100 -c 2 in.wav synth 3 pluck C3 pluck G3 vol 0.7");
    const std::string args = " in.wav {}.asf --rate 32000 --quality fast </dev/null";
    const auto run = [&](const std::string& program, const std::string& name) {
        const eatest::CommandResult r = eatest::Run(program + ReplaceAll(args, "{}", name));
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return dir.Path() / (name + ".asf");
    };
    const fs::path linux = run(LinuxProgram(Tool::TonesmithCli), "linux");
    const fs::path windows = run(Wine(Tool::TonesmithCli), "windows");

    const auto sizes = [](const fs::path& stream) {
        std::vector<std::string> chunks;
        for (const eatest::EaChunk& c : eatest::ReadEaChunks(eatest::ReadFile(stream), eatest::EaLayout::Padded))
            chunks.push_back(std::string(ea::FourCCText(c.Id).data()) + " " + std::to_string(c.Payload.size()));
        return chunks;
    };
    EXPECT_EQ(sizes(windows), sizes(linux));
    const std::vector<std::int16_t> a = DecodedPcm(linux);
    const std::vector<std::int16_t> b = DecodedPcm(windows);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), 3u * 32000 * 2);
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        signal += static_cast<double>(a[i]) * a[i];
        noise += static_cast<double>(a[i] - b[i]) * (a[i] - b[i]);
    }
    EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 50) << "the builds' sound differs by more than the last bits";
}

// A file that cannot be opened is said on one line, with the name as typed (the library's
// Windows message comes with a line break of its own).
TEST(WindowsTonesmith, MissingInputSaidOnOneLine)
{
    SKIP_WITHOUT_WINDOWS_BUILD();
    if (!HaveWindowsSoundFiles())
        GTEST_SKIP() << "no tonesmith-cli.exe in " << kWindowsBin;
    eatest::ScratchDir dir;
    const eatest::CommandResult r = eatest::Run(Wine(Tool::TonesmithCli) + " нет.wav out.asf </dev/null");
    EXPECT_EQ(r.ExitCode, 1);
    const std::string err = AsLinuxText(r.Err);
    // The same line as the Linux build's, with the system's reason.
    const eatest::CommandResult linux = eatest::Run(LinuxProgram(Tool::TonesmithCli) + " нет.wav out.asf </dev/null");
    EXPECT_EQ(err, linux.Err);
    EXPECT_EQ(err.rfind("tonesmith-cli: нет.wav: cannot be read: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
    EXPECT_FALSE(fs::exists("out.asf"));
}
#endif

} // namespace

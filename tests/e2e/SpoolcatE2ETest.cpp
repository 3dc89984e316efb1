// spoolcat end to end: the program's console and exit status, the real movies (every frame byte
// for byte, ffmpeg decoding the AVI as it decodes the movie) and EA-XA streams from the test
// encoder, whose decoded samples must equal ffmpeg's.
#include "support/EaStream.h"
#include "support/RiffWalker.h"
#include "support/ScratchDir.h"
#include "support/Command.h"
#include "support/Files.h"
#include "support/AviFixture.h"
#include "support/EaMovie.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace fs = std::filesystem;
using eatest::Bytes;
using eatest::Quote;

using Pcm = std::vector<std::int16_t>;

namespace {

const std::string kSpoolcat = SPOOLCAT_EXE;
const std::string kEncoder = EAXA_ENCODE_EXE;
const fs::path kSamples = fs::path(EAT_SHARED_DIR) / "samples";

const std::string kBanner =
    "Spoolcatter v0.6c * BETA * feb-2k5 \u25A0 by the Spoolcatter authors\n"
    "That's an EARLY BETA version. It IS contain bugs. It WILL crash. I KNOW that.\n"
    "To play the AVI files it writes, download the VP6 codec from its maker's web site and install it.\n";

eatest::CommandResult Spoolcat(const std::string& args) { return eatest::Run(Quote(kSpoolcat) + " " + args); }

void NeedFfmpeg()
{
    if (!eatest::HaveProgram("ffmpeg") || !eatest::HaveProgram("ffprobe"))
        GTEST_FAIL() << "ffmpeg and ffprobe are needed (scripts/install-deps installs them)";
}

// ffprobe reads the file without a word, and ffmpeg decodes its audio without one.
Pcm OutsideAudio(const std::string& file, bool hasAudio = true)
{
    const auto probe = eatest::Run("ffprobe -v warning -show_streams " + Quote(file) + " >/dev/null");
    EXPECT_EQ(probe.ExitCode, 0);
    EXPECT_EQ(probe.Err, "") << file;
    if (!hasAudio)
        return {};
    // Plain WAVEFORMATEX carries no channel mask; -guess_layout_max 0 keeps ffmpeg from guessing one aloud.
    const auto decode = eatest::Run("ffmpeg -v warning -guess_layout_max 0 -i " + Quote(file) + " -vn -f s16le -");
    EXPECT_EQ(decode.ExitCode, 0);
    EXPECT_EQ(decode.Err, "") << file;
    return eatest::Samples(Bytes(decode.Out.begin(), decode.Out.end()));
}

// ffmpeg's own decode of an EA file's audio.
Pcm FfmpegEaAudio(const std::string& file)
{
    const auto decode = eatest::Run("ffmpeg -v error -i " + Quote(file) + " -vn -f s16le -");
    EXPECT_EQ(decode.ExitCode, 0) << decode.Err;
    return eatest::Samples(Bytes(decode.Out.begin(), decode.Out.end()));
}

// ffmpeg delivers 28 x floor(N / 28) samples of a chunk of N: our samples cut the same way.
Pcm CutLikeFfmpeg(const Pcm& ours, const std::vector<std::uint32_t>& chunkSamples, int channels)
{
    Pcm cut;
    std::size_t at = 0;
    for (std::uint32_t n : chunkSamples) {
        const std::size_t keep = static_cast<std::size_t>(n / 28 * 28) * static_cast<std::size_t>(channels);
        if (at + keep > ours.size())
            break;
        cut.insert(cut.end(), ours.begin() + static_cast<std::ptrdiff_t>(at), ours.begin() + static_cast<std::ptrdiff_t>(at + keep));
        at += static_cast<std::size_t>(n) * static_cast<std::size_t>(channels);
    }
    return cut;
}

std::vector<std::uint32_t> ChunkSampleCounts(const Bytes& eaFile, bool bigEndian)
{
    std::vector<std::uint32_t> counts;
    for (const eatest::EaChunk& c : eatest::ReadEaChunks(eaFile, eatest::EaLayout::Padded))
        if (c.Id == ea::kSCDl && c.Payload.size() >= 4)
            counts.push_back(bigEndian ? ea::LoadBE32(c.Payload.data()) : ea::LoadLE32(c.Payload.data()));
    return counts;
}

struct AviContents {
    std::vector<Bytes> Frames;
    std::vector<bool> Keys;
    Pcm Audio;
};

AviContents ReadAvi(const Bytes& avi)
{
    AviContents contents;
    const auto movi = eatest::FindChunk(avi, 12, avi.size(), "LIST", "movi");
    if (!movi)
        return contents;
    for (const eatest::RiffEntry& e : eatest::RiffChildren(avi, movi->Children(), movi->End())) {
        const Bytes payload(avi.begin() + static_cast<std::ptrdiff_t>(e.Offset), avi.begin() + static_cast<std::ptrdiff_t>(e.Offset + e.Size));
        if (e.Id == "00dc")
            contents.Frames.push_back(payload);
        else {
            const Pcm pcm = eatest::Samples(payload);
            contents.Audio.insert(contents.Audio.end(), pcm.begin(), pcm.end());
        }
    }
    for (const ea::riff::IndexEntry& e : eatest::Idx1Entries(avi))
        if (e.ChunkId == ea::MakeFourCC("00dc"))
            contents.Keys.push_back(e.Flags == ea::riff::kAviifKeyframe);
    return contents;
}

std::vector<std::string> FrameDigests(const std::string& file)
{
    const auto r = eatest::Run("ffmpeg -v error -i " + Quote(file) + " -an -f framemd5 -");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<std::string> digests;
    std::istringstream lines(r.Out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            digests.push_back(line.substr(line.rfind(',') + 1));
    return digests;
}

} // namespace

const std::string kClassicUsage = "Usage: spoolcat [options] <file.ext>\nSupported formats:\n .vp6 - video, audio\n"
                                  " .asf - audio\n .mad - audio only\nMore formats will be added soon. Stay tuned.\n";

Bytes TinyMovie(std::uint8_t frameByte)
{
    Bytes movie = eatest::Chunk("MVhd", eatest::MovieHeader(16, 16, 1, 4, 25, 1));
    eatest::Append(movie, eatest::Chunk("MV0K", Bytes{frameByte, 2, 3, 4}));
    return movie;
}

TEST(SpoolcatProgram, BannerUsageAndExitStatus)
{
    eatest::ScratchDir dir;
    auto r = Spoolcat("");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out.substr(0, kBanner.size() + kClassicUsage.size()), kBanner + kClassicUsage);
    EXPECT_NE(r.Out.find("--no-overwrite"), std::string::npos);
    EXPECT_EQ(Spoolcat("--help").Out, r.Out);
    EXPECT_EQ(Spoolcat("-q -h").Out, r.Out.substr(kBanner.size()));

    r = Spoolcat("missing.vp6");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, kBanner + "UhOh. Something went wrong. I give up.\n");
    EXPECT_EQ(r.Err, "spoolcat: cannot open 'missing.vp6': No such file or directory\n");

    // A name that looks like an option is still the input when such a file exists.
    eatest::WriteFile("-x.vp6", TinyMovie(1));
    r = Spoolcat("-x.vp6");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, kBanner + "Processing... Done!\n");
    EXPECT_TRUE(fs::exists("-x.avi"));

    // One that names no file is a usage error, and nothing is done.
    fs::remove("-x.avi");
    r = Spoolcat("-x.vp6 -y");
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err.rfind("spoolcat: unknown option -y", 0), 0u) << r.Err;
    EXPECT_FALSE(fs::exists("-x.avi"));
}

// Several files in turn, each under its name; a failure does not stop the next; the outputs in
// another folder, left alone with -n, and quiet with -q.
TEST(SpoolcatProgram, BatchRuns)
{
    eatest::ScratchDir dir;
    eatest::WriteFile("a.vp6", TinyMovie(1));
    eatest::WriteFile("b.vp6", TinyMovie(2));
    auto r = Spoolcat("a.vp6 missing.vp6 b.vp6");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, kBanner + "a.vp6:\nProcessing... Done!\nmissing.vp6:\nUhOh. Something went wrong. I give up.\n"
                               "b.vp6:\nProcessing... Done!\n");
    EXPECT_EQ(r.Err, "spoolcat: cannot open 'missing.vp6': No such file or directory\n");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"a.vp6", "a.avi", "b.vp6", "b.avi"}));

    fs::create_directory("out dir");
    r = Spoolcat("-q --output-dir 'out dir' a.vp6 -- b.vp6");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(eatest::ReadFile("out dir/a.avi"), eatest::ReadFile("a.avi"));
    EXPECT_EQ(eatest::ReadFile("out dir/b.avi"), eatest::ReadFile("b.avi"));

    eatest::WriteFile("out dir/a.avi", Bytes{'o', 'l', 'd'});
    r = Spoolcat("-n -o 'out dir' a.vp6 b.vp6");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, kBanner + "a.vp6:\nSkipped: 'out dir/a.avi' is there already.\nb.vp6:\nSkipped: 'out dir/b.avi' is "
                               "there already.\n");
    EXPECT_EQ(eatest::ReadFile("out dir/a.avi"), (Bytes{'o', 'l', 'd'}));

    r = Spoolcat("-o nowhere a.vp6");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, kBanner);
    EXPECT_EQ(r.Err, "spoolcat: the output folder 'nowhere' does not exist\n");
    EXPECT_FALSE(fs::exists("nowhere"));
}

// An output never replaces an input of the run: one named like the output, another input of the
// same run, or the input reached through a link in the output's place.
TEST(SpoolcatProgram, InputsAreNeverOverwritten)
{
    eatest::ScratchDir dir;
    const Bytes movie = TinyMovie(1);
    eatest::WriteFile("movie.avi", movie);
    auto r = Spoolcat("movie.avi");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, kBanner + "UhOh. Something went wrong. I give up.\n");
    EXPECT_EQ(r.Err, "spoolcat: will not write 'movie.avi': it is the input 'movie.avi'\n");
    EXPECT_EQ(eatest::ReadFile("movie.avi"), movie);

    eatest::WriteFile("movie.vp6", TinyMovie(2));
    r = Spoolcat("-q movie.vp6 movie.avi");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("will not write 'movie.avi': it is the input 'movie.avi'"), std::string::npos) << r.Err;
    EXPECT_EQ(eatest::ReadFile("movie.avi"), movie);

    fs::create_directory("sub");
    fs::create_symlink("../movie.vp6", "sub/clip.avi");
    eatest::WriteFile("clip.vp6", TinyMovie(3));
    r = Spoolcat("-o sub movie.vp6 clip.vp6");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("will not write 'sub/clip.avi': it is the input 'movie.vp6'"), std::string::npos) << r.Err;
    EXPECT_EQ(eatest::ReadFile("movie.vp6"), TinyMovie(2));
    EXPECT_TRUE(fs::exists("sub/movie.avi"));
}

namespace {

// A stereo EA-XA stream of a tone; `shift` makes streams that differ.
Bytes ToneStream(int shift)
{
    const eatest::EaxaStreamOptions o{.Channels = 2, .SampleRate = 22050, .SamplesPerChunk = 882};
    std::vector<std::int16_t> pcm(882 * 2 * 3);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>((static_cast<int>(i) * (7 + shift)) % 4000 - 2000);
    return eatest::EaxaStream(o, pcm);
}

// A movie of three frames, each followed by a chunk of stereo EA-XA sound.
Bytes MovieWithSound()
{
    const eatest::EaxaStreamOptions o{.Channels = 2, .SampleRate = 22050, .SamplesPerChunk = 882};
    std::vector<std::int16_t> pcm(882 * 2 * 3);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>((static_cast<int>(i) * 13) % 6000 - 3000);
    const std::vector<Bytes> audio = eatest::EncodeEaxaChunks(o, pcm);
    Bytes movie = eatest::Chunk("MVhd", eatest::MovieHeader(64, 48, 3, 40, 25, 1));
    eatest::Append(movie, eatest::Chunk("SCHl", eatest::EaxaStreamHeader(o, 882 * 3)));
    eatest::Append(movie, eatest::Chunk("SCCl", Bytes{3, 0, 0, 0}));
    for (std::size_t i = 0; i < 3; ++i) {
        eatest::Append(movie, eatest::Chunk(i == 0 ? "MV0K" : "MV0F", eatest::FakeFrame(i, 30 + i, i == 0)));
        eatest::Append(movie, eatest::Chunk("SCDl", audio[i]));
    }
    return movie;
}

} // namespace

// Two inputs (or streams) of one run that map to one output: the first writes it, the second is
// refused naming the first and the run fails. A file there before the run is still replaced by the
// first, or with -n left alone by both.
TEST(SpoolcatProgram, OneOutputPerNameInARun)
{
    eatest::ScratchDir dir;
    eatest::WriteFile("music.dat", ToneStream(0));
    eatest::WriteFile("music.asf", ToneStream(5));
    ASSERT_EQ(Spoolcat("-q music.dat").ExitCode, 0);
    const Bytes first = eatest::ReadFile("music.wav");
    fs::remove("music.wav");

    auto r = Spoolcat("music.dat music.asf");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, kBanner + "music.dat:\nProcessing... Done!\nmusic.asf:\nUhOh. Something went wrong. I give up.\n");
    EXPECT_EQ(r.Err, "spoolcat: will not write 'music.wav' again: it is the output of 'music.dat' in this run\n");
    EXPECT_EQ(eatest::ReadFile("music.wav"), first);

    // The same for inputs in two folders written into a third, over a file from before the run.
    fs::create_directories("a");
    fs::create_directories("b");
    fs::create_directories("out");
    eatest::WriteFile("a/x.vp6", TinyMovie(1));
    eatest::WriteFile("b/x.vp6", TinyMovie(2));
    ASSERT_EQ(Spoolcat("-q -o out a/x.vp6").ExitCode, 0);
    const Bytes fromA = eatest::ReadFile("out/x.avi");
    eatest::WriteFile("out/x.avi", Bytes{'o', 'l', 'd'});
    r = Spoolcat("-q -o ./out/ a/x.vp6 b/x.vp6");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("will not write './out/x.avi' again: it is the output of 'a/x.vp6' in this run"),
              std::string::npos) << r.Err;
    EXPECT_EQ(eatest::ReadFile("out/x.avi"), fromA);

    // With -n: what was there before the run stays for both; what the run wrote is not written again.
    eatest::WriteFile("out/x.avi", Bytes{'o', 'l', 'd'});
    r = Spoolcat("-q -n -o out a/x.vp6 b/x.vp6");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(eatest::ReadFile("out/x.avi"), (Bytes{'o', 'l', 'd'}));
    fs::remove("out/x.avi");
    r = Spoolcat("-q -n -o out a/x.vp6 b/x.vp6");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("it is the output of 'a/x.vp6' in this run"), std::string::npos) << r.Err;
    EXPECT_EQ(eatest::ReadFile("out/x.avi"), fromA);

    // A second stream's name taken by the next input's output.
    Bytes twoStreams = TinyMovie(3);
    eatest::Append(twoStreams, Bytes(4, 0));
    eatest::Append(twoStreams, TinyMovie(4));
    eatest::WriteFile("s.vp6", twoStreams);
    eatest::WriteFile("s_1.vp6", TinyMovie(5));
    r = Spoolcat("-q s.vp6 s_1.vp6");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("will not write 's_1.avi' again: it is the output of 's.vp6' in this run"), std::string::npos)
        << r.Err;
}

// --wav: a movie's sound also as NAME.wav beside NAME.avi, the same samples; each output left alone
// by -n on its own; a WAV of the same name from another input of the run refused.
TEST(SpoolcatProgram, WavBesideTheAvi)
{
    eatest::ScratchDir dir;
    eatest::WriteFile("m.vp6", MovieWithSound());
    auto r = Spoolcat("--wav m.vp6");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, kBanner + "Processing... Done!\n");
    const AviContents avi = ReadAvi(eatest::ReadFile("m.avi"));
    EXPECT_EQ(avi.Frames.size(), 3u);
    const Bytes wav = eatest::ReadFile("m.wav");
    EXPECT_EQ(eatest::WavSamples(wav), avi.Audio);
    EXPECT_EQ(avi.Audio.size(), 882u * 2 * 3);
    EXPECT_EQ(OutsideAudio("m.wav"), avi.Audio);

    // Without --wav only the AVI, as before.
    fs::remove("m.wav");
    EXPECT_EQ(Spoolcat("-q m.vp6").ExitCode, 0);
    EXPECT_FALSE(fs::exists("m.wav"));

    // -n: the AVI there already is left alone, the WAV still written; with both there, nothing.
    eatest::WriteFile("m.avi", Bytes{'o', 'l', 'd'});
    r = Spoolcat("-n --wav m.vp6");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, kBanner + "Skipped: 'm.avi' is there already.\nProcessing... Done!\n");
    EXPECT_EQ(eatest::ReadFile("m.avi"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(eatest::ReadFile("m.wav"), wav);
    r = Spoolcat("-n --wav m.vp6");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, kBanner + "Skipped: 'm.avi' is there already.\nSkipped: 'm.wav' is there already.\n");

    // An audio stream of the same name in the same run.
    fs::remove("m.avi");
    eatest::WriteFile("m.asf", ToneStream(1));
    r = Spoolcat("-q --wav m.vp6 m.asf");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "spoolcat: will not write 'm.wav' again: it is the output of 'm.vp6' in this run\n");
    EXPECT_EQ(eatest::ReadFile("m.wav"), wav);

    // A movie without sound has no WAV to give.
    eatest::WriteFile("silent.vp6", TinyMovie(1));
    EXPECT_EQ(Spoolcat("-q --wav silent.vp6").ExitCode, 0);
    EXPECT_TRUE(fs::exists("silent.avi"));
    EXPECT_FALSE(fs::exists("silent.wav"));
}

// --version prints the build's version alone.
TEST(SpoolcatProgram, VersionLine)
{
    eatest::ScratchDir dir;
    auto r = Spoolcat("--version");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "spoolcat " EAT_VERSION "\n");
    EXPECT_EQ(r.Err, "");

    // An option wherever it stands; nothing is decoded.
    r = Spoolcat("missing.vp6 --version");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "spoolcat " EAT_VERSION "\n");
}

// Files without any EA chunk say so and fail, with no output; the other files of the run go on.
TEST(SpoolcatProgram, NoEaStreamIsAFailure)
{
    eatest::ScratchDir dir;
    eatest::WriteFile("notes.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    eatest::WriteFile("empty.vp6", Bytes{});
    eatest::WriteFile("a.vp6", TinyMovie(1));
    auto r = Spoolcat("notes.txt");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, kBanner);
    EXPECT_EQ(r.Err, "spoolcat: no EA stream found in 'notes.txt'\n");

    r = Spoolcat("-q empty.vp6 /dev/null a.vp6");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "spoolcat: no EA stream found in 'empty.vp6'\nspoolcat: no EA stream found in '/dev/null'\n");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"notes.txt", "empty.vp6", "a.vp6", "a.avi"}));
}

// A movie cut inside a chunk: what was there goes out, the AVI's headers count what it holds (as
// ffprobe counts its packets), and the run says what was missing and fails. With a clean end the
// same shortfall is only told.
TEST(SpoolcatProgram, CutMovieKeepsWhatWasThereAndSaysWhatIsMissing)
{
    NeedFfmpeg();
    eatest::ScratchDir dir;
    const eatest::EaxaStreamOptions o{.Channels = 2, .SampleRate = 22050, .SamplesPerChunk = 882};
    const std::vector<Bytes> audio = eatest::EncodeEaxaChunks(o, std::vector<std::int16_t>(882 * 2 * 6, 300));
    Bytes movie = eatest::Chunk("MVhd", eatest::MovieHeader(64, 48, 6, 40, 25, 1));
    eatest::Append(movie, eatest::Chunk("SCHl", eatest::EaxaStreamHeader(o, 882 * 6)));
    eatest::Append(movie, eatest::Chunk("SCCl", Bytes{6, 0, 0, 0}));
    std::vector<std::size_t> frameEnds;
    for (std::size_t i = 0; i < 6; ++i) {
        eatest::Append(movie, eatest::Chunk(i == 0 ? "MV0K" : "MV0F", eatest::FakeFrame(i, 30 + i, i == 0)));
        eatest::Append(movie, eatest::Chunk("SCDl", audio[i]));
        frameEnds.push_back(movie.size());
    }
    eatest::WriteFile("cut.vp6", Bytes(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(frameEnds[1] + 20)));
    eatest::WriteFile("short.vp6", Bytes(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(frameEnds[2])));

    // ffprobe's "frames,packets" of each stream: for the video the header's count and the
    // packets read, for the audio the header's length in samples.
    const auto packets = [](const std::string& file) {
        const auto r = eatest::Run("ffprobe -v error -count_packets -show_entries stream=nb_frames,nb_read_packets "
                                   "-of csv=p=0 " + Quote(file));
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        std::istringstream lines(r.Out);
        std::string videoLine, audioLine;
        std::getline(lines, videoLine);
        std::getline(lines, audioLine);
        return videoLine + " " + audioLine.substr(0, audioLine.find(','));
    };
    auto r = Spoolcat("-q cut.vp6");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "spoolcat: warning: 'cut.vp6' ends inside a chunk after 2 of 6 frames\n");
    AviContents avi = ReadAvi(eatest::ReadFile("cut.avi"));
    EXPECT_EQ(avi.Frames.size(), 2u);
    // Video: 2 frames announced and 2 packets read; audio: the samples of 2 chunks per channel.
    EXPECT_EQ(packets("cut.avi"), "2,2 " + std::to_string(avi.Audio.size() / 2));
    EXPECT_EQ(avi.Audio.size(), 2u * 882 * 2);

    r = Spoolcat("-q short.vp6");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "spoolcat: warning: 'short.vp6' ends after 3 of 6 frames\n");
    EXPECT_EQ(packets("short.avi"), "3,3 " + std::to_string(3 * 882));

    // A real movie cut after 1000 bytes, as a user would cut it.
    const fs::path thx = kSamples / "THX_logo.vp6";
    if (!fs::exists(thx))
        GTEST_SKIP() << thx << " is not there";
    Bytes real = eatest::ReadFile(thx);
    real.resize(1000);
    eatest::WriteFile("thx.vp6", real);
    r = Spoolcat("-q thx.vp6");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "spoolcat: warning: 'thx.vp6' ends inside a chunk after 2 of 150 frames\n");
    EXPECT_EQ(packets("thx.avi").substr(0, 4), "2,2 ");
}

// A real movie whose chunk sizes were damaged: a frame's size, or the audio count chunk's, set far
// past the end of the file. Each is a cut inside a chunk: the warning, what came before kept, exit 1.
TEST(SpoolcatProgram, DamagedChunkSizeInARealMovieIsACut)
{
    const fs::path thx = kSamples / "THX_logo.vp6";
    if (!fs::exists(thx))
        GTEST_SKIP() << thx << " is not there";
    const Bytes real = eatest::ReadFile(thx);
    // The offsets of the chunks' heads, in order.
    std::vector<std::pair<std::string, std::size_t>> heads;
    for (std::size_t at = 0; at + 8 <= real.size(); at += eatest::LE32(real, at + 4))
        heads.emplace_back(std::string(real.begin() + static_cast<std::ptrdiff_t>(at), real.begin() + static_cast<std::ptrdiff_t>(at + 4)), at);
    const auto headOf = [&](const std::string& id, int nth) {
        for (const auto& [chunk, at] : heads)
            if (chunk == id && nth-- == 0)
                return at;
        ADD_FAILURE() << "no " << id;
        return std::size_t{0};
    };
    struct Case {
        const char* Name;
        std::size_t Head;
        const char* Warning;
        int Frames; // -1: no AVI
    };
    const Case cases[] = {
        {"tenth frame", headOf("MV0F", 8), "after 9 of 150 frames", 9},
        {"audio count", headOf("SCCl", 0), "after 0 of 150 frames", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        eatest::ScratchDir dir;
        Bytes damaged = real;
        damaged[c.Head + 4] = 0, damaged[c.Head + 5] = 0, damaged[c.Head + 6] = 0, damaged[c.Head + 7] = 0xF0;
        eatest::WriteFile("thx.vp6", damaged);
        const auto r = Spoolcat("-q thx.vp6");
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_EQ(r.Err, std::string("spoolcat: warning: 'thx.vp6' ends inside a chunk ") + c.Warning + "\n");
        ASSERT_EQ(fs::exists("thx.avi"), c.Frames >= 0);
        if (c.Frames >= 0) {
            EXPECT_EQ(ReadAvi(eatest::ReadFile("thx.avi")).Frames.size(), static_cast<std::size_t>(c.Frames));
        }
    }
}

TEST(SpoolcatProgram, ColoursOnlyOnATerminalThatWantsThem)
{
    if (!eatest::HaveProgram("script"))
        GTEST_SKIP() << "no 'script' to give the program a terminal";
    eatest::ScratchDir dir;
    const std::string onTerminal = "script -qec " + Quote(Quote(kSpoolcat)) + " /dev/null";
    auto r = eatest::Run("env -u NO_COLOR TERM=xterm " + onTerminal);
    EXPECT_NE(r.Out.find("\x1b[91mThat's an EARLY BETA"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\x1b[92m"), std::string::npos);
    EXPECT_NE(r.Out.find("\x1b[0m"), std::string::npos);
    for (const char* plain : {"NO_COLOR=1 TERM=xterm ", "env -u NO_COLOR TERM=dumb "}) {
        r = eatest::Run(plain + onTerminal);
        EXPECT_NE(r.Out.find("That's an EARLY BETA"), std::string::npos) << plain;
        EXPECT_EQ(r.Out.find('\x1b'), std::string::npos) << plain;
    }
    EXPECT_EQ(Spoolcat("").Out.find('\x1b'), std::string::npos); // piped
}

class RealMovies : public testing::TestWithParam<const char*> {};

TEST_P(RealMovies, EveryFrameAndTheAudioAsFfmpegDecodesThem)
{
    const fs::path movie = kSamples / GetParam();
    if (!fs::exists(movie))
        GTEST_SKIP() << movie << " is not there";
    NeedFfmpeg();
    eatest::ScratchDir dir;
    const auto r = Spoolcat(Quote(movie.string()));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, kBanner + "Processing... Done!\n");
    const std::string stem = movie.stem().string();
    ASSERT_TRUE(fs::exists(stem + ".avi"));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "one AVI, nothing else";

    const Bytes input = eatest::ReadFile(movie);
    std::vector<Bytes> frames;
    std::vector<bool> keys;
    for (const eatest::EaChunk& c : eatest::ReadEaChunks(input, eatest::EaLayout::Padded))
        if (c.Id == ea::kMV0K || c.Id == ea::kMV0F) {
            frames.push_back(c.Payload);
            keys.push_back(c.Id == ea::kMV0K);
        }
    const AviContents avi = ReadAvi(eatest::ReadFile(stem + ".avi"));
    EXPECT_EQ(avi.Frames, frames);
    EXPECT_EQ(avi.Keys, keys);

    // ffmpeg stops reading the movie at SCEl: compare the frames it gets.
    const std::vector<std::string> fromMovie = FrameDigests(movie.string());
    const std::vector<std::string> fromAvi = FrameDigests(stem + ".avi");
    ASSERT_FALSE(fromMovie.empty());
    ASSERT_GE(fromAvi.size(), fromMovie.size());
    EXPECT_EQ(std::vector<std::string>(fromAvi.begin(), fromAvi.begin() + static_cast<std::ptrdiff_t>(fromMovie.size())), fromMovie);

    const Pcm outside = OutsideAudio(stem + ".avi", !avi.Audio.empty());
    EXPECT_EQ(outside, avi.Audio);
    if (!avi.Audio.empty()) {
        EXPECT_EQ(CutLikeFfmpeg(avi.Audio, ChunkSampleCounts(input, true), 2), FfmpegEaAudio(movie.string()));
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, RealMovies, testing::Values("THX_logo.vp6", "ealogo.vp6", "Scene16.vp6", "blank.vp6"),
                         [](const auto& p) { return fs::path(p.param).stem().string(); });

// Signals from sox through the test encoder, in every stream kind that ffmpeg also decodes.
// GSTR streams carry the history from chunk to chunk, and ffmpeg leaves out the part-frame at
// the end of a chunk whose N is not a multiple of 28 also from its history: their chunks hold
// whole frames. PT streams below revision 2 restart each chunk from the history written in it.
struct Fixture {
    const char* Name;
    const char* Format;       // sox output options
    const char* Effects;      // sox effects that make the signal
    const char* EncoderArgs;
    bool BigEndian;
};

class EaxaFixtures : public testing::TestWithParam<Fixture> {};

TEST_P(EaxaFixtures, DecodeAsFfmpegDoes)
{
    NeedFfmpeg();
    if (!eatest::HaveProgram("sox"))
        GTEST_FAIL() << "sox is needed (scripts/install-deps installs it)";
    const Fixture& f = GetParam();
    eatest::ScratchDir dir;
    ASSERT_EQ(eatest::Run(std::string("sox -n -b 16 ") + f.Format + " signal.wav " + f.Effects).ExitCode, 0);
    const auto encoded = eatest::Run(Quote(kEncoder) + " " + f.EncoderArgs + " signal.wav stream.asf");
    ASSERT_EQ(encoded.ExitCode, 0) << encoded.Err;
    const auto r = Spoolcat("stream.asf");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, kBanner + "Processing... Done!\n");

    const Bytes wav = eatest::ReadFile("stream.wav");
    const auto data = eatest::FindChunk(wav, 12, wav.size(), "data");
    ASSERT_TRUE(data);
    const Pcm ours = eatest::Samples(Bytes(wav.begin() + static_cast<std::ptrdiff_t>(data->Offset), wav.end()));
    const int channels = eatest::LE16(wav, 22);
    const Bytes input = eatest::ReadFile("stream.asf");
    const Bytes source = eatest::ReadFile("signal.wav");
    EXPECT_EQ(ours.size(), eatest::FindChunk(source, 12, source.size(), "data")->Size / 2u) << "every sample of the signal";
    EXPECT_EQ(OutsideAudio("stream.wav"), ours);
    const Pcm reference = FfmpegEaAudio("stream.asf");
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(CutLikeFfmpeg(ours, ChunkSampleCounts(input, f.BigEndian), channels), reference);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EaxaFixtures,
    testing::Values(
        Fixture{"SweepMonoPT", "-r 22050 -c 1", "synth 1.5 sine 100-9000 vol 0.8", "--chunk 1000", false},
        Fixture{"NoiseStereoPTRevision1", "-r 32000 -c 2", "synth 1 whitenoise vol 0.5", "--revision 1 --no-codec-item --chunk 777", false},
        Fixture{"ClicksStereoGSTR", "-r 44100 -c 2", "synth 1 square 4 vol 0.9", "--gstr --revision 3 --no-codec-item --chunk 1456", true},
        Fixture{"LoudSweepGSTRWithPlainFrames", "-r 16000 -c 2", "synth 1 sine 50-7000 sine 3000-20 vol 1.0",
                "--gstr --revision 3 --no-codec-item --chunk 560 --pcm-every 9", true},
        Fixture{"SilenceMonoPT", "-r 11025 -c 1", "synth 0.5 sine 440 vol 0", "--chunk 280", false},
        Fixture{"ToneMonoGSTR", "-r 48000 -c 1", "synth 0.7 sine 1000 tremolo 6 80", "--gstr --revision 3 --no-codec-item --chunk 2240", true}),
    [](const auto& p) { return std::string(p.param.Name); });

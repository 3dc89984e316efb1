// tonesmith-cli as a user runs it: a sound file in, an EA audio stream out that spoolcat and
// ffmpeg read; the options; failures that name the file, exit with 1 and leave no output (an
// existing one untouched); command lines it does not understand exit with 2.
#include "support/Command.h"
#include "support/Files.h"
#include "support/ScratchDir.h"
#include "support/RiffWalker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kCli = TONESMITH_CLI_EXE;
const std::string kSpoolcat = SPOOLCAT_EXE;

eatest::CommandResult Cli(const std::string& args) { return eatest::Run(kCli + " " + args); }

void NeedSox()
{
    if (!eatest::HaveProgram("sox"))
        GTEST_SKIP() << "no sox";
}

// spoolcat's WAV of a stream: channels, rate and samples per channel.
struct Decoded {
    int Channels = 0;
    std::uint32_t Rate = 0;
    std::size_t Frames = 0;
};

Decoded Decode(const std::string& stream)
{
    // The WAV goes beside the stream, never over an input in the working folder.
    const fs::path path(stream);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const auto r = eatest::Run(kSpoolcat + " -q -o " + eatest::Quote(folder) + " -- " + eatest::Quote(path));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    const eatest::Bytes wav = eatest::ReadFile(folder / path.filename().replace_extension(".wav"));
    const auto data = eatest::FindChunk(wav, 12, wav.size(), "data");
    Decoded d;
    d.Channels = eatest::LE16(wav, 22);
    d.Rate = eatest::LE32(wav, 24);
    d.Frames = data ? data->Size / 2 / static_cast<std::size_t>(d.Channels) : 0;
    return d;
}

TEST(TonesmithCli, SoundFilesBecomeStreamsThatDecode)
{
    NeedSox();
    eatest::ScratchDir dir;
    ASSERT_EQ(eatest::Run("sox -n -b 24 -r 44100 -c 2 in.wav synth 2 pluck C3 pluck G3 vol 0.7").ExitCode, 0);
    ASSERT_EQ(eatest::Run("sox -n -b 16 -r 48000 -c 1 in.flac synth 1 sine 300-3000").ExitCode, 0);
    ASSERT_EQ(eatest::Run("sox -n -r 44100 -c 2 in.ogg synth 1.5 pluck A2").ExitCode, 0);
    ASSERT_EQ(eatest::Run("sox -n -b 16 -r 8000 -c 6 six.wav synth 0.2 sine 440").ExitCode, 0);
    // A form the real movies never have gets a note that says who reads it; -q keeps it quiet.
    const struct {
        std::string Args;
        Decoded Want;
        std::string Marker; // bytes 8-11 of the file
        std::string Note;   // on standard error; none (and no progress line off a terminal) when empty
    } cases[] = {
        {"in.wav out.dat", {2, 44100, 88200}, "GSTR", ""},
        {"in.wav out.dat --quality fast --dither --fps 29.97", {2, 44100, 88200}, "GSTR", ""},
        {"in.wav out.dat --rate 22050 --header pt --fps 30000/1001", {2, 22050, 44100}, std::string("PT\0\0", 4),
         "note: 'out.dat' has a PT header of revision 0, which the real movies never have (they carry EA-XA under a "
         "GSTR header of revision 3); spoolcat reads it, FFmpeg does not\n"},
        {"in.wav out.dat --header pt --revision 2", {2, 44100, 88200}, std::string("PT\0\0", 4),
         "PT header of revision 2, which the real movies never have (they carry EA-XA under a GSTR header of "
         "revision 3); spoolcat reads it, and so does FFmpeg\n"},
        {"in.wav out.dat -q --header pt", {2, 44100, 88200}, std::string("PT\0\0", 4), ""},
        {"in.flac out.dat --rate 32000 --revision 2", {1, 32000, 32000}, "GSTR",
         "has a GSTR header of revision 2, which"},
        {"in.ogg out.dat", {2, 44100, 66150}, "GSTR", ""},
        {"six.wav out.dat", {6, 8000, 1600}, "GSTR", "has 6 channels, which"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        fs::remove(dir / "out.dat");
        const auto r = Cli(c.Args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        if (c.Note.empty())
            EXPECT_EQ(r.Err, "") << "no progress line off a terminal";
        else
            EXPECT_NE(r.Err.find(c.Note), std::string::npos) << r.Err;
        const eatest::Bytes out = eatest::ReadFile(dir / "out.dat");
        EXPECT_EQ(std::string(out.begin() + 8, out.begin() + 12), c.Marker);
        const Decoded d = Decode("out.dat");
        EXPECT_EQ(d.Channels, c.Want.Channels);
        EXPECT_EQ(d.Rate, c.Want.Rate);
        EXPECT_EQ(d.Frames, c.Want.Frames);
    }
    if (eatest::HaveProgram("ffprobe")) {
        ASSERT_EQ(Cli("in.wav out.dat").ExitCode, 0);
        const auto probe = eatest::Run("ffprobe -v error -show_entries stream=codec_name,channels,sample_rate -of csv=p=0 out.dat");
        EXPECT_EQ(probe.Out, "adpcm_ea_r3,44100,2\n");
    }
}

TEST(TonesmithCli, FailuresNameTheFileAndLeaveNoOutput)
{
    NeedSox();
    eatest::ScratchDir dir;
    ASSERT_EQ(eatest::Run("sox -n -b 16 -r 22050 -c 8 eight.wav synth 0.2 sine 440").ExitCode, 0);
    eatest::WriteFile(dir / "text.wav", eatest::Bytes{'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'});
    eatest::WriteFile(dir / "old.dat", eatest::Bytes{1, 2, 3});
    const struct {
        std::string Input;
        std::string Says;
    } cases[] = {{"missing.wav", "missing.wav"}, {"text.wav", "text.wav"}, {"eight.wav", "8 channels"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        for (const std::string output : {"new.dat", "old.dat"}) {
            const auto r = Cli(c.Input + " " + output);
            EXPECT_EQ(r.ExitCode, 1);
            EXPECT_NE(r.Err.find(c.Input), std::string::npos) << r.Err;
            EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        }
        EXPECT_EQ(dir.Names(), (std::set<std::string>{"eight.wav", "text.wav", "old.dat"}));
        EXPECT_EQ(eatest::ReadFile(dir / "old.dat"), (eatest::Bytes{1, 2, 3}));
    }
}

// --codec 23: Layer III streams that spoolcat decodes to the input's length, in either header
// form, MPEG-1 and the lower rates' MPEG-2; a bit rate the sound's rate does not have, and a rate
// Layer III does not have, are refused naming the file and what would do. A build without
// libmp3lame says that it has no such encoder.
TEST(TonesmithCli, Layer3Streams)
{
    NeedSox();
    eatest::ScratchDir dir;
    ASSERT_EQ(eatest::Run("sox -n -b 16 -r 44100 -c 2 in.wav synth 2 pluck C3 pluck G3 vol 0.7").ExitCode, 0);
    ASSERT_EQ(eatest::Run("sox -n -b 16 -r 22050 -c 1 low.wav synth 0.5 sine 440").ExitCode, 0);
#ifdef TONESMITH_LAYER3
    ASSERT_EQ(eatest::Run("sox -n -b 24 -r 32000 -c 1 in.flac synth 1 sine 300-3000").ExitCode, 0);
    const struct {
        std::string Args;
        Decoded Want;
        std::string Marker;
    } cases[] = {
        {"in.wav out.dat --codec 23", {2, 44100, 88200}, "GSTR"},
        {"in.flac out.dat --codec 23 --bitrate 48 --header pt --fps 30000/1001", {1, 32000, 32000},
         std::string("PT\0\0", 4)},
        {"low.wav out.dat --codec 23 --rate 48000 --bitrate 320", {1, 48000, 24000}, "GSTR"},
        {"low.wav out.dat --codec 23", {1, 22050, 11025}, "GSTR"},
        {"in.wav out.dat --codec 23 --rate 8000 --bitrate 16", {2, 8000, 16000}, "GSTR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        fs::remove(dir / "out.dat");
        const auto r = Cli(c.Args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_NE(r.Err.find("has codec-23 (Layer III) sound"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("FFmpeg does not"), std::string::npos) << r.Err;
        const eatest::Bytes out = eatest::ReadFile(dir / "out.dat");
        EXPECT_EQ(std::string(out.begin() + 8, out.begin() + 12), c.Marker);
        const Decoded d = Decode("out.dat");
        EXPECT_EQ(d.Channels, c.Want.Channels);
        EXPECT_EQ(d.Rate, c.Want.Rate);
        EXPECT_EQ(d.Frames, c.Want.Frames);
    }
    fs::remove(dir / "out.dat");
    const struct {
        std::string Args;
        std::string Says;
    } refused[] = {
        {"low.wav out.dat --codec 23 --bitrate 192", "192 kbit/s is not a bit rate of Layer III at 22050 Hz (MPEG-2): "
                                                     "8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144 or 160"},
        {"low.wav out.dat --codec 23 --rate 8000 --bitrate 80", "8000 Hz (MPEG-2.5): 8, 16, 24, 32, 40, 48, 56 or 64"},
        {"low.wav out.dat --codec 23 --rate 20000", "not 20000 (resample"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Args);
        const auto r = Cli(c.Args);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_NE(r.Err.find("low.wav"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    }
#else
    const auto r = Cli("in.wav out.dat --codec 23");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("no Layer III encoder"), std::string::npos) << r.Err;
#endif
    EXPECT_FALSE(fs::exists(dir / "out.dat"));
}

// An output is never written over an input of the run, by its own name or through a link:
// nothing is written, every file stays as it was, and the run fails.
TEST(TonesmithCli, AnOutputThatIsAnInputIsRefused)
{
    NeedSox();
    eatest::ScratchDir dir;
    ASSERT_EQ(eatest::Run("sox -n -b 16 -r 22050 -c 1 in.wav synth 0.3 sine 440").ExitCode, 0);
    fs::create_hard_link(dir / "in.wav", dir / "hard.wav");
    fs::create_symlink("in.wav", dir / "soft.dat");
    fs::copy_file(dir / "in.wav", dir / "in.dat"); // a sound file with the name an output gets
    const eatest::Bytes before = eatest::ReadFile(dir / "in.wav");
    const std::set<std::string> names = dir.Names();
    const struct {
        std::string Args;
        std::string Says;
    } cases[] = {
        {"in.wav in.wav", "cannot replace 'in.wav': it is the input 'in.wav'"},
        {"in.wav hard.wav", "cannot replace 'hard.wav': it is the input 'in.wav'"},
        {"in.wav soft.dat", "cannot replace 'soft.dat': it is the input 'in.wav'"},
        {"-o . in.wav in.dat", "cannot replace './in.dat': it is the input 'in.dat'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        const auto r = Cli(c.Args);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        EXPECT_EQ(dir.Names(), names);
        EXPECT_EQ(eatest::ReadFile(dir / "in.wav"), before);
        EXPECT_EQ(eatest::ReadFile(dir / "in.dat"), before);
    }
}

// A sound file that holds less than its header announces: a warning with both lengths, exit 1,
// and a stream of what it holds (nothing made up).
TEST(TonesmithCli, AShortInputIsWarnedAboutAndKept)
{
    NeedSox();
    eatest::ScratchDir dir;
    ASSERT_EQ(eatest::Run("sox -n -b 16 -r 44100 -c 2 long.wav synth 9.6 sine 440 && head -c 100000 long.wav > cut.wav")
                  .ExitCode,
              0);
    const auto r = Cli("cut.wav cut.dat");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("tonesmith-cli: warning: 'cut.wav' ends after 24989 of the 423360 samples its header "
                         "announces (0.57 of 9.60 s)"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(Decode("cut.dat").Frames, 24989u);
}

// Sound from a pipe, a FIFO or standard input is read to its end, whatever length its header
// gives (a program writing to a pipe cannot fill one in): no silence is added, no warning given.
TEST(TonesmithCli, StreamsAreReadToTheirEnd)
{
    NeedSox();
    eatest::ScratchDir dir;
    const std::string wav = "sox -n -b 16 -r 44100 -c 2 -t wav - synth 3 sine 440 2>/dev/null";
    const std::string flac = "sox -n -b 16 -r 44100 -c 2 -t raw - synth 3 sine 440 | "
                             "sox -t raw -r 44100 -e signed -b 16 -c 2 - -t flac - 2>/dev/null";
    const struct {
        std::string Line;
        std::size_t Frames;
    } cases[] = {
        {wav + " | " + kCli + " /dev/stdin out.dat", 132300},
        {wav + " | head -c 100000 | " + kCli + " /dev/stdin out.dat", 24989},
        {flac + " | " + kCli + " /dev/stdin out.dat", 132300},
        {"mkfifo fifo.wav && (timeout 60 " + wav + " > fifo.wav &) && " + kCli + " fifo.wav out.dat", 132300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        fs::remove(dir / "out.dat");
        fs::remove(dir / "fifo.wav");
        const auto r = eatest::Run(c.Line);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(Decode("out.dat").Frames, c.Frames);
    }
}

// -o DIR takes several inputs, each written as DIR/NAME.dat, with spoolcat's -n, -q, -- and exit
// statuses: a failed input fails the run and the others are still made; a second input that
// would be written over the first's output is refused, naming the first.
TEST(TonesmithCli, SeveralInputsIntoAFolder)
{
    NeedSox();
    eatest::ScratchDir dir;
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "sub");
    ASSERT_EQ(eatest::Run("sox -n -b 16 -r 22050 -c 1 a.wav synth 0.4 sine 440").ExitCode, 0);
    ASSERT_EQ(eatest::Run("sox -n -b 16 -r 32000 -c 2 b.flac synth 0.5 sine 300").ExitCode, 0);
    ASSERT_EQ(eatest::Run("sox -n -b 16 -r 22050 -c 1 sub/a.wav synth 0.2 sine 440").ExitCode, 0);
    ASSERT_EQ(eatest::Run("sox -n -b 16 -r 22050 -c 1 ./-x.wav synth 0.1 sine 440").ExitCode, 0);
    eatest::WriteFile(dir / "text.wav", eatest::Bytes{'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'});

    auto r = Cli("-o out a.wav b.flac");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "a.wav:\nout/a.dat: 1 channel, 22050 Hz, 8820 samples in 10 chunks\n"
                     "b.flac:\nout/b.dat: 2 channels, 32000 Hz, 16000 samples in 13 chunks\n");
    EXPECT_EQ(Decode("out/a.dat").Frames, 8820u);
    EXPECT_EQ(Decode("out/b.dat").Frames, 16000u);

    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    r = Cli("--output-dir=out a.wav text.wav sub/a.wav b.flac");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("text.wav"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("will not write 'out/a.dat' for 'sub/a.wav': it is the output of 'a.wav'"), std::string::npos)
        << r.Err;
    EXPECT_EQ(Decode("out/a.dat").Frames, 8820u) << "the first input's stream";
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"-x.wav", "a.wav", "b.flac", "out", "sub", "text.wav"}));
    EXPECT_TRUE(fs::exists(dir / "out/b.dat"));

    eatest::WriteFile(dir / "out/a.dat", eatest::Bytes{1, 2, 3});
    r = Cli("-n -o out a.wav b.flac -- -x.wav");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("Skipped: 'out/a.dat' is there already."), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Skipped: 'out/b.dat' is there already."), std::string::npos) << r.Out;
    EXPECT_EQ(eatest::ReadFile(dir / "out/a.dat"), (eatest::Bytes{1, 2, 3}));
    EXPECT_EQ(Decode("out/-x.dat").Frames, 2205u);

    r = Cli("-q -o out a.wav -x.wav");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    EXPECT_EQ(Decode("out/a.dat").Frames, 8820u);

    r = Cli("-o nowhere a.wav");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("the output folder 'nowhere' does not exist"), std::string::npos) << r.Err;
}

TEST(TonesmithCli, CommandLinesItDoesNotUnderstand)
{
    for (const std::string args : {"", "in.wav", "a b c", "in.wav out.dat --quality good", "in.wav out.dat --fps 0",
                                   "in.wav out.dat --fps", "in.wav out.dat --header riff", "in.wav out.dat --revision 4",
                                   "in.wav out.dat --rate 12x", "in.wav out.dat --loud", "in.wav out.dat --codec 11",
                                   "in.wav out.dat --codec 23 --bitrate 100", "in.wav out.dat --codec 23 --bitrate 4",
                                   "in.wav out.dat --bitrate 128", "-o", "-o out", "--output-dir= in.wav",
                                   "in.wav out.dat --rate 999", "in.wav out.dat --rate 768001"}) {
        SCOPED_TRACE(args);
        const auto r = Cli(args);
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_NE(r.Err.find("Usage: tonesmith-cli"), std::string::npos);
    }
    EXPECT_NE(Cli("in.wav out.dat --rate 999").Err.find("--rate 999: sample rates of 1000 to 768000 Hz are taken"),
              std::string::npos);
    const auto help = Cli("--help");
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find("Usage: tonesmith-cli"), std::string::npos);
}

} // namespace

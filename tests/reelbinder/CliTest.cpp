// reelbinder-cli as a script runs it: the window's checks and texts, the video and audio lines,
// the default output name, the exit status, and standard error kept free of progress when it is
// not a terminal.
#include "support/AviFixture.h"
#include "support/EaMovie.h"
#include "support/ScratchDir.h"
#include "support/Command.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace eatest;

namespace {

const std::filesystem::path kSamples = std::filesystem::path(EAT_SOURCE_DIR) / "samples";

CommandResult RunCli(const std::string& arguments)
{
    return Run(Quote(REELBINDER_CLI) + " " + arguments);
}

std::vector<std::uint8_t> AviWithHandler(const char* handler)
{
    AviRecipe recipe{.Handler = ea::MakeFourCC(handler), .Scale = 1, .Rate = 15};
    for (std::size_t i = 0; i < 3; ++i)
        recipe.Movi.push_back(VideoChunk(recipe, FakeFrame(i, 20 + i, i == 0), i == 0));
    return BuildAvi(recipe);
}

// The demo sample's information, as the window's labels show it.
const std::string kDemoVideoLines = "VP6 codec profile: vp60\n"
                                    "Frame resolution: 64x48 px\n"
                                    "Video length: 10 frames\n"
                                    "Max size of framedata: 180\n"
                                    "Video rate: 25 fps\n";

struct CliCase {
    const char* Name;
    std::function<void(const ScratchDir&)> Prepare; // files the run needs in its folder
    std::string Arguments;                       // "DIR/" stands for the folder
    int Status;
    std::string Out;                   // the whole standard output, or with OutIsPrefix its beginning
    bool OutIsPrefix;
    std::string Err;                   // the whole standard error, or with ErrIsPrefix its beginning
    bool ErrIsPrefix;
    std::set<std::string> FolderAfter; // the folder's files after the run
};

void CopySamples(const ScratchDir& dir)
{
    ASSERT_TRUE(std::filesystem::exists(kSamples / "reelbinder-demo.avi")) << "the demo sample is missing";
    std::filesystem::copy_file(kSamples / "reelbinder-demo.avi", dir / "clip.avi");
    std::filesystem::copy_file(kSamples / "reelbinder-demo.asf", dir / "clip.asf");
}

std::function<void(const ScratchDir&)> WithAvi(const char* handler)
{
    return [=](const ScratchDir& dir) { WriteFile(dir / "clip.avi", AviWithHandler(handler)); };
}

const CliCase kCases[] = {
    {"VideoAndAudio", CopySamples, "DIR/clip.avi -a DIR/clip.asf -o DIR/out.vp6", 0,
     kDemoVideoLines + "Codec version: GSTR\nConvertion complete!\n", false, "", false,
     {"clip.avi", "clip.asf", "out.vp6"}},
    {"DefaultOutputName", CopySamples, "DIR/clip.avi", 0, kDemoVideoLines + "Convertion complete!\n", false, "",
     false, {"clip.avi", "clip.asf", "clip.vp6"}},
    {"VP61Refused", WithAvi("vP61"), "DIR/clip.avi", 1, "", false, "VP61 profile not supported yet! VP60 only!\n",
     false, {"clip.avi"}},
    {"OtherCodecRefused", WithAvi("XVID"), "DIR/clip.avi", 1, "", false,
     "Supported only On2 Technologies VP6 codec!\n", false, {"clip.avi"}},
    {"PTAudioRefused",
     [](const ScratchDir& dir) {
         WithAvi("VP60")(dir);
         WriteFile(dir / "clip.asf", JoinChunks(MakeAudioStream(2, ea::kPT00)));
     },
     "DIR/clip.avi -a DIR/clip.asf", 1, "", false, "Supported only Generic stream audio!\n", false,
     {"clip.avi", "clip.asf"}},
    {"WrongSoundData",
     [](const ScratchDir& dir) {
         WithAvi("VP60")(dir);
         auto audio = JoinChunks(MakeAudioStream(2));
         audio[3] = 'L'; // "SCHL": GSTR at byte 8, but no "SCHl" chunk
         WriteFile(dir / "clip.asf", audio);
     },
     "DIR/clip.avi -a DIR/clip.asf", 1,
     "VP6 codec profile: VP60\nFrame resolution: 320x240 px\nVideo length: 3 frames\nMax size of framedata: 22\n"
     "Video rate: 15 fps\nCodec version: GSTR\n",
     false, "Wrong sound data!\n", false, {"clip.avi", "clip.asf"}},
    {"MissingVideo", [](const ScratchDir&) {}, "none.avi", 1, "", false,
     "Cannot open file \"none.avi\": No such file or directory\n", false, {}},
    {"TextFileAsVideo", [](const ScratchDir& dir) { WriteFile(dir / "clip.avi", Bytes{'t', 'e', 'x', 't', '\n'}); },
     "clip.avi", 1, "", false, "\"clip.avi\" is not an AVI file\n", false, {"clip.avi"}},
    {"EmptyFileAsVideo", [](const ScratchDir& dir) { WriteFile(dir / "clip.avi", Bytes{}); }, "clip.avi", 1, "",
     false, "\"clip.avi\" is not an AVI file\n", false, {"clip.avi"}},
    // The output's own name and the system's reason, never the temporary file's name.
    {"OutputFolderMissing", CopySamples, "clip.avi -o no/such.vp6", 1, kDemoVideoLines, false,
     "Cannot create file \"no/such.vp6\": No such file or directory\n", false, {"clip.avi", "clip.asf"}},
    {"Help", [](const ScratchDir&) {}, "--help", 0, "Usage: reelbinder-cli VIDEO.avi [-a AUDIO] [-o OUTPUT.vp6]\n", true,
     "", false, {}},
    {"Version", [](const ScratchDir&) {}, "--version", 0, "reelbinder-cli " EAT_VERSION "\n", false, "", false, {}},
    {"NoArguments", [](const ScratchDir&) {}, "", 2, "", false, "reelbinder-cli: no video file given\nUsage: ", true, {}},
    {"UnknownOption", WithAvi("VP60"), "DIR/clip.avi -x", 2, "", false, "reelbinder-cli: unknown option -x\nUsage: ",
     true, {"clip.avi"}},
    {"OptionWithoutName", WithAvi("VP60"), "DIR/clip.avi -o", 2, "", false, "reelbinder-cli: -o needs a file name\n",
     true, {"clip.avi"}},
    {"CodecNotUnderstood", WithAvi("VP60"), "DIR/clip.avi --codec 11", 2, "", false,
     "reelbinder-cli: --codec 11 is not understood\nUsage: ", true, {"clip.avi"}},
    {"BitrateNotUnderstood", WithAvi("VP60"), "DIR/clip.avi --codec 23 --bitrate 100", 2, "", false,
     "reelbinder-cli: --bitrate 100 is not understood\nUsage: ", true, {"clip.avi"}},
    {"BitrateWithoutLayer3", WithAvi("VP60"), "DIR/clip.avi --bitrate 128", 2, "", false,
     "reelbinder-cli: --bitrate is for --codec 23\nUsage: ", true, {"clip.avi"}},
    // An EA stream is copied as it is: there is nothing for the coding options to do.
    {"CodecForAnEaStream", CopySamples, "DIR/clip.avi -a DIR/clip.asf -o DIR/out.vp6 --codec 23", 1, "", false,
     "reelbinder-cli: --codec and --bitrate are for a sound file given with -a, which is encoded on the way\n", false,
     {"clip.avi", "clip.asf"}},
};

void PrintTo(const CliCase& c, std::ostream* os) { *os << c.Name; }

class CliTest : public testing::TestWithParam<CliCase> {};

TEST_P(CliTest, TextsExitStatusAndFiles)
{
    const CliCase& c = GetParam();
    ScratchDir dir;
    c.Prepare(dir);
    std::string arguments = c.Arguments;
    for (std::size_t at; (at = arguments.find("DIR/")) != std::string::npos;)
        arguments.replace(at, 4, dir.Path().string() + "/");

    const CommandResult run = RunCli(arguments);
    EXPECT_EQ(run.ExitCode, c.Status);
    if (c.OutIsPrefix)
        EXPECT_EQ(run.Out.rfind(c.Out, 0), 0u) << run.Out;
    else
        EXPECT_EQ(run.Out, c.Out);
    if (c.ErrIsPrefix)
        EXPECT_EQ(run.Err.rfind(c.Err, 0), 0u) << run.Err;
    else
        EXPECT_EQ(run.Err, c.Err);
    EXPECT_EQ(dir.Names(), c.FolderAfter);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliTest, testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.Name); });

// An output is never written over its own video or audio input, whatever leads there: the default
// name of a video that ends in ".vp6", -o, or a link.
TEST(CliInputsTest, OutputThatIsAnInputIsRefused)
{
    ScratchDir dir;
    CopySamples(dir);
    std::filesystem::copy_file(dir / "clip.avi", dir / "same.vp6");
    std::filesystem::create_symlink("clip.asf", dir / "link.vp6");
    const Bytes video = ReadFile(dir / "clip.avi");
    const Bytes audio = ReadFile(dir / "clip.asf");
    const std::pair<std::string, std::string> cases[] = {
        {"same.vp6", "The output \"same.vp6\" is the video input; name another one with -o\n"},
        {"clip.avi -o ./clip.avi", "The output \"./clip.avi\" is the video input; name another one with -o\n"},
        {"clip.avi -a clip.asf -o clip.asf", "The output \"clip.asf\" is the audio input; name another one with -o\n"},
        {"clip.avi -a clip.asf -o link.vp6", "The output \"link.vp6\" is the audio input; name another one with -o\n"},
    };
    for (const auto& [arguments, error] : cases) {
        const CommandResult run = RunCli(arguments);
        EXPECT_EQ(run.ExitCode, 1) << arguments;
        EXPECT_EQ(run.Out, "") << arguments;
        EXPECT_EQ(run.Err, error) << arguments;
    }
    EXPECT_EQ(ReadFile(dir / "clip.avi"), video);
    EXPECT_EQ(ReadFile(dir / "same.vp6"), video);
    EXPECT_EQ(ReadFile(dir / "clip.asf"), audio);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"clip.avi", "clip.asf", "same.vp6", "link.vp6"}));
}

// On a terminal the progress line is redrawn in place, shows 100 % last and is then cleared; a
// terminal that says it is dumb gets no line at all.
TEST(CliProgressTest, LineEndsAtHundredPercentThenClears)
{
    if (!HaveProgram("script"))
        GTEST_SKIP() << "no 'script' to give the program a terminal";
    ScratchDir dir;
    CopySamples(dir);
    const std::string command = Quote(Quote(REELBINDER_CLI) + " clip.avi -a clip.asf -o out.vp6");
    std::string screen = eatest::Run("TERM=xterm script -qec " + command + " /dev/null").Out;
    const std::size_t clear = screen.find("\r" + std::string(40, ' ') + "\r");
    ASSERT_NE(clear, std::string::npos) << screen;
    const std::size_t lastDraw = screen.rfind("\rVideo stream:", clear - 1);
    ASSERT_NE(lastDraw, std::string::npos) << screen;
    EXPECT_EQ(screen.substr(lastDraw, clear - lastDraw), "\rVideo stream: 100%  Audio stream: 100%");
    EXPECT_NE(screen.find("Convertion complete!", clear), std::string::npos);

    screen = eatest::Run("TERM=dumb script -qec " + command + " /dev/null").Out;
    EXPECT_EQ(screen.find("Video stream:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Convertion complete!"), std::string::npos) << screen;
}

// The movie the demo sample gives: its ten frames, each followed by one of its audio chunks.
TEST(CliDemoTest, DemoSampleBecomesAnInterleavedMovie)
{
    ScratchDir dir;
    CopySamples(dir);
    ASSERT_EQ(RunCli(Quote(dir / "clip.avi") + " -a " + Quote(dir / "clip.asf")).ExitCode, 0);
    const auto chunks = ReadEaChunks(ReadFile(dir / "clip.vp6"));
    std::string expected = "MVhd SCHl";
    for (std::size_t i = 0; i < 10; ++i)
        expected += std::string(i % 5 == 0 ? " MV0K" : " MV0F") + (i == 0 ? " SCCl" : " SCDl");
    expected += " SCDl SCEl";
    EXPECT_EQ(ChunkIds(chunks), expected);
}

} // namespace

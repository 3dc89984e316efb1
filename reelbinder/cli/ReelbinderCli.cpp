// reelbinder-cli: the console twin of the Reelbinder window, for scripts and batch work.
// It makes the window's checks with the window's texts, shows what it found out about the video
// and the audio, converts, and tells success by its exit status.
#include "MovieMux.h"
#include "MuxFiles.h"
#include "ProgressLine.h"
#include "WindowTexts.h"
#include "encode/Layer3Rates.h"
#include "platform/Console.h"
#include "platform/Interrupts.h"
#include "platform/Utf8.h"
#include "version/Version.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A refusal or a failed conversion gives 1; a command line that is not understood gives 2, after
// the usage text on standard error.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Printed to standard output for -h or --help, and to standard error after a command line that is
// not understood.
constexpr std::string_view kUsage =
    "Usage: reelbinder-cli VIDEO.avi [-a AUDIO] [-o OUTPUT.vp6]\n"
    "                      [--codec 10|23] [--bitrate K]\n"
    "Builds an EA .vp6 movie from an AVI with VP6 (VP60) video and, with -a, an EA audio stream\n"
    "file with a GSTR header (.asf/.dat): each frame is followed by the next audio chunk.\n"
    "  -a AUDIO    the audio stream file, or a sound file (WAV, AIFF, FLAC, Ogg, MP3) that is\n"
    "              encoded on the way, one chunk per frame; without it the movie has no sound\n"
    "  -o OUTPUT   the movie to write; without it the video's name with its last four\n"
    "              characters replaced by .vp6\n"
    "  --codec C   how a sound file is encoded: 10 (the default): EA-XA; 23: EA Layer III\n"
    "              through libmp3lame (1 or 2 channels at 8000, 11025, 12000, 16000, 22050,\n"
    "              24000, 32000, 44100 or 48000 Hz)\n"
    "  --bitrate K Layer III bit rate in kbit/s: 32 to 320 at 32000 Hz and above, 8 to 160 at\n"
    "              16000 to 24000 Hz, 8 to 64 below (96 mono, 160 stereo at 32000 Hz and above\n"
    "              when not given; about 2 bits per sample and channel below)\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

// File names are UTF-8; ea::utf8::ToPath makes the paths that open them.
struct Options {
    std::string Video;
    std::optional<std::string> Audio;
    std::optional<std::string> Output;
    // Keeps its type's starting values unless --codec or --bitrate sets them.
    moviemux::SoundCoding Coding;
    // Set once either --codec or --bitrate is accepted; Run refuses it unless -a names a sound
    // file.
    bool CodingGiven = false;
    bool Help = false;
    bool Version = false;
};

// A line on standard error; it may name a file.
void PrintError(const std::string& text)
{
    ea::utf8::WriteError(text + "\n");
}

// Reads the command line (the program name first); nothing when it is not understood.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args)
{
    Options options;
    bool haveVideo = false;
    bool bitrateGiven = false;
    bool optionsEnded = false;
    // Index 0 is the program name. Options and the video may come in any order, and after "--"
    // every argument is a file name, so "-- -clip.avi" names a video.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            options.Help = true;
        } else if (!optionsEnded && arg == "--version") {
            options.Version = true;
        } else if (!optionsEnded && (arg == "-a" || arg == "-o")) {
            if (i + 1 >= args.size()) {
                PrintError("reelbinder-cli: " + arg + " needs a file name");
                return std::nullopt;
            }
            (arg == "-a" ? options.Audio : options.Output) = args[++i];
        } else if (!optionsEnded && (arg == "--codec" || arg == "--bitrate")) {
            if (i + 1 >= args.size()) {
                PrintError("reelbinder-cli: " + arg + " needs a value");
                return std::nullopt;
            }
            const std::string& value = args[++i];
            bool good = false;
            if (arg == "--codec") {
                good = value == "10" || value == "23";
                // The codec is stored before the check; a bad value returns right after, so it is
                // never used.
                options.Coding.Codec = value == "23" ? ea::kCodecMpeg : ea::kCodecEAXA;
            } else {
                // At most three digits keeps std::stoi from throwing or overflowing: "128" gives
                // 128, while "1280" and "12k" give 0, which IsLayer3Bitrate then judges.
                const bool digits = !value.empty() && value.size() <= 3 &&
                                    value.find_first_not_of("0123456789") == std::string::npos;
                const int kbps = digits ? std::stoi(value) : 0;
                good = ea::encode::IsLayer3Bitrate(kbps);
                options.Coding.Bitrate = good ? kbps : 0;
                bitrateGiven = true;
            }
            if (!good) {
                PrintError("reelbinder-cli: " + arg + " " + value + " is not understood");
                return std::nullopt;
            }
            options.CodingGiven = true;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            PrintError("reelbinder-cli: unknown option " + arg);
            return std::nullopt;
        } else if (haveVideo) {
            PrintError("reelbinder-cli: one video file only (" + arg + ")");
            return std::nullopt;
        } else {
            options.Video = arg;
            haveVideo = true;
        }
    }
    // -h and --version need no video.
    if (!haveVideo && !options.Help && !options.Version) {
        PrintError("reelbinder-cli: no video file given");
        return std::nullopt;
    }
    // Checked after the loop so the order does not matter: "--bitrate 128 --codec 23" is accepted
    // like "--codec 23 --bitrate 128", while "--codec 10 --bitrate 128" is refused.
    if (bitrateGiven && options.Coding.Codec != ea::kCodecMpeg) {
        PrintError("reelbinder-cli: --bitrate is for --codec 23");
        return std::nullopt;
    }
    return options;
}

// Lets each check in Run print its reason and return status 1 in one statement.
int Refuse(std::string_view text)
{
    PrintError(std::string(text));
    return kExitFailed;
}

void PrintLine(const std::string& text)
{
    // Information goes to standard output and errors and progress to standard error, so a script
    // can capture one without the other.
    std::printf("%s\n", text.c_str());
}

void PrintVideoInfo(const std::string& video)
{
    ea::MovieHeader header;
    // Whatever ReadVideoInfo left in the header is printed; its result is not checked.
    moviemux::ReadVideoInfo(ea::utf8::ToPath(video), header);
    PrintLine(moviemux::VideoCodecText(header));
    PrintLine(moviemux::FrameResolutionText(header));
    PrintLine(moviemux::VideoLengthText(header));
    PrintLine(moviemux::MaxFrameDataText(header));
    PrintLine(moviemux::VideoRateText(header));
}

void PrintAudioInfo(const std::string& audio)
{
    // When SoundFileCodecText gives nothing, the generic line is printed in place of a codec name.
    if (moviemux::IsSoundFile(ea::utf8::ToPath(audio))) {
        PrintLine(moviemux::SoundFileCodecText(ea::utf8::ToPath(audio)).value_or("Codec version: sound file"));
        return;
    }
    ea::MovieHeader header;
    moviemux::ReadSoundInfo(ea::utf8::ToPath(audio), header);
    PrintLine(moviemux::AudioCodecText(header));
}

void Convert(const Options& options, const std::string& output)
{
    const auto video = ea::utf8::ToPath(options.Video);
    // Without -a, ConvertToMovie gets the path made from moviemux::kNoAudio, as in Run's output
    // check.
    const auto audio = ea::utf8::ToPath(options.Audio.value_or(moviemux::kNoAudio));
    const auto movie = ea::utf8::ToPath(output);
    // The progress line redraws itself with carriage returns, which would fill a file, a pipe or a
    // dumb terminal with partial lines.
    if (!ea::platform::IsTerminal(ea::platform::StandardStream::Error) || ea::platform::IsDumbTerminal()) {
        reelbinder_cli::NoProgress videoProgress;
        reelbinder_cli::NoProgress audioProgress;
        moviemux::ConvertToMovie(videoProgress, audioProgress, video, audio, movie, options.Coding);
        return;
    }
    // The audio bar is drawn only when -a was given; without it, ConvertToMovie still reports
    // audio progress to a bar that is never shown.
    reelbinder_cli::ProgressLine progress(options.Audio.has_value());
    try {
        moviemux::ConvertToMovie(progress.Video(), progress.Audio(), video, audio, movie, options.Coding);
    } catch (...) {
        progress.Clear();
        throw;
    }
    // The bars never draw the final return to 0, so Complete shows 100 %, and Clear then erases it
    // before the completion text.
    progress.Complete();
    progress.Clear();
}

// The window's order: the video is checked and described, then the audio, then the conversion.
int Run(const Options& options)
{
    if (!moviemux::IsAviFile(ea::utf8::ToPath(options.Video)))
        return Refuse(moviemux::QuotedName(options.Video) + " is not an AVI file");
    // Profile 1 is accepted and 2 gets the VP61 refusal; any other value means the AVI holds no
    // VP6 video.
    switch (moviemux::GetVP6Profile(ea::utf8::ToPath(options.Video))) {
    case 1:
        break;
    case 2:
        return Refuse(moviemux::kVP61Refused);
    default:
        return Refuse(moviemux::kNotVP6Refused);
    }
    // Audio passes either as an EA GSTR stream or as a sound file to be encoded.
    if (options.Audio && !moviemux::IsGSTRStream(ea::utf8::ToPath(*options.Audio)) &&
        !moviemux::IsSoundFile(ea::utf8::ToPath(*options.Audio)))
        return Refuse(moviemux::kNotGSTRRefused);
    // The coding options say how a sound file is encoded; an EA stream is copied as it is.
    if (options.CodingGiven && !(options.Audio && moviemux::IsSoundFile(ea::utf8::ToPath(*options.Audio))))
        return Refuse("reelbinder-cli: --codec and --bitrate are for a sound file given with -a, which is "
                      "encoded on the way");
    // Codec 23 needs the Layer III encoder, which CanEncodeLayer3 reports for this build.
    if (options.Coding.Codec == ea::kCodecMpeg && !moviemux::CanEncodeLayer3())
        return Refuse("reelbinder-cli: codec 23 is not built in: this build has no Layer III encoder (it was made "
                      "without libmp3lame)");

    // The argument to value_or is always evaluated, so DefaultOutputName runs even when -o is
    // given: "intro.avi" gives "intro.vp6".
    const std::string output = options.Output.value_or(moviemux::DefaultOutputName(options.Video));
    // InputAt names the input the output would overwrite, and the refusal comes before anything is
    // read or written.
    if (const auto input = moviemux::InputAt(ea::utf8::ToPath(output), ea::utf8::ToPath(options.Video),
                                             ea::utf8::ToPath(options.Audio.value_or(moviemux::kNoAudio))))
        return Refuse(moviemux::OutputIsInputText(output, *input) + "; name another one with -o");
    PrintVideoInfo(options.Video);
    if (options.Audio)
        PrintAudioInfo(*options.Audio);
    // Flushed so the information appears before the progress on standard error when both go to one
    // terminal.
    std::fflush(stdout);

    Convert(options, output);
    // Reached only when ConvertToMovie returned without throwing.
    PrintLine(std::string(moviemux::kConversionComplete));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // An interrupted run leaves no temporary output behind.
    ea::platform::RemoveTemporariesOnInterrupt();
    // Arguments gives the command line as UTF-8 strings, the form Options keeps.
    const auto options = ParseCommandLine(ea::utf8::Arguments(argc, argv));
    if (!options) {
        // ParseCommandLine has already printed the reason, so the usage text follows it.
        std::fprintf(stderr, "%s", kUsage.data());
        return kExitUsage;
    }
    // Help wins over --version and over a missing video, but an argument that is not understood
    // fails before either is looked at.
    if (options->Help) {
        std::printf("%s", kUsage.data());
        return 0;
    }
    if (options->Version) {
        std::printf("reelbinder-cli %s\n", std::string(ea::version::kVersion).c_str());
        return 0;
    }
    try {
        return Run(*options);
    } catch (const std::exception& e) {
        // Information already printed to standard output comes out before the error line.
        std::fflush(stdout);
        PrintError(e.what());
        return kExitFailed;
    }
}

// reelbinder-cli: the console twin of the Reelbinder window, for scripts and batch work.
// It makes the window's checks with the window's texts, shows what it found out about the video
// and the audio, converts, and tells success by its exit status.
#include "MovieMux.h"
#include "MuxFiles.h"
#include "ProgressLine.h"
#include "WindowTexts.h"
#include "platform/Console.h"
#include "platform/Utf8.h"
#include "version/Version.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: reelbinder-cli VIDEO.avi [-a AUDIO] [-o OUTPUT.vp6]\n"
    "Builds an EA .vp6 movie from an AVI with VP6 (VP60) video and, with -a, an EA audio stream\n"
    "file with a GSTR header (.asf/.dat): each frame is followed by the next audio chunk.\n"
    "  -a AUDIO    the audio stream file, or a sound file (WAV, AIFF, FLAC, Ogg, MP3) that is\n"
    "              encoded on the way, one chunk per frame; without it the movie has no sound\n"
    "  -o OUTPUT   the movie to write; without it the video's name with its last four\n"
    "              characters replaced by .vp6\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

// File names are UTF-8; ea::utf8::ToPath makes the paths that open them.
struct Options {
    std::string Video;
    std::optional<std::string> Audio;
    std::optional<std::string> Output;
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
    bool optionsEnded = false;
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
    if (!haveVideo && !options.Help && !options.Version) {
        PrintError("reelbinder-cli: no video file given");
        return std::nullopt;
    }
    return options;
}

int Refuse(std::string_view text)
{
    PrintError(std::string(text));
    return kExitFailed;
}

void PrintLine(const std::string& text)
{
    std::printf("%s\n", text.c_str());
}

void PrintVideoInfo(const std::string& video)
{
    ea::MovieHeader header;
    moviemux::ReadVideoInfo(ea::utf8::ToPath(video), header);
    PrintLine(moviemux::VideoCodecText(header));
    PrintLine(moviemux::FrameResolutionText(header));
    PrintLine(moviemux::VideoLengthText(header));
    PrintLine(moviemux::MaxFrameDataText(header));
    PrintLine(moviemux::VideoRateText(header));
}

void PrintAudioInfo(const std::string& audio)
{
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
    const auto audio = ea::utf8::ToPath(options.Audio.value_or(moviemux::kNoAudio));
    const auto movie = ea::utf8::ToPath(output);
    if (!ea::platform::IsTerminal(ea::platform::StandardStream::Error) || ea::platform::IsDumbTerminal()) {
        reelbinder_cli::NoProgress videoProgress;
        reelbinder_cli::NoProgress audioProgress;
        moviemux::ConvertToMovie(videoProgress, audioProgress, video, audio, movie);
        return;
    }
    reelbinder_cli::ProgressLine progress(options.Audio.has_value());
    try {
        moviemux::ConvertToMovie(progress.Video(), progress.Audio(), video, audio, movie);
    } catch (...) {
        progress.Clear();
        throw;
    }
    progress.Complete();
    progress.Clear();
}

// The window's order: the video is checked and described, then the audio, then the conversion.
int Run(const Options& options)
{
    if (!moviemux::IsAviFile(ea::utf8::ToPath(options.Video)))
        return Refuse(moviemux::QuotedName(options.Video) + " is not an AVI file");
    switch (moviemux::GetVP6Profile(ea::utf8::ToPath(options.Video))) {
    case 1:
        break;
    case 2:
        return Refuse(moviemux::kVP61Refused);
    default:
        return Refuse(moviemux::kNotVP6Refused);
    }
    if (options.Audio && !moviemux::IsGSTRStream(ea::utf8::ToPath(*options.Audio)) &&
        !moviemux::IsSoundFile(ea::utf8::ToPath(*options.Audio)))
        return Refuse(moviemux::kNotGSTRRefused);

    const std::string output = options.Output.value_or(moviemux::DefaultOutputName(options.Video));
    if (const auto input = moviemux::InputAt(ea::utf8::ToPath(output), ea::utf8::ToPath(options.Video),
                                             ea::utf8::ToPath(options.Audio.value_or(moviemux::kNoAudio))))
        return Refuse(moviemux::OutputIsInputText(output, *input) + "; name another one with -o");
    PrintVideoInfo(options.Video);
    if (options.Audio)
        PrintAudioInfo(*options.Audio);
    std::fflush(stdout);

    Convert(options, output);
    PrintLine(std::string(moviemux::kConversionComplete));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = ParseCommandLine(ea::utf8::Arguments(argc, argv));
    if (!options) {
        std::fprintf(stderr, "%s", kUsage.data());
        return kExitUsage;
    }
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
        std::fflush(stdout);
        PrintError(e.what());
        return kExitFailed;
    }
}

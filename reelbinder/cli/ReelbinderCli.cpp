// reelbinder-cli: the console twin of the Reelbinder window, for scripts and batch work.
// It makes the window's checks with the window's texts, shows what it found out about the video
// and the audio, converts, and tells success by its exit status.
#include "Console.h"
#include "MovieMux.h"
#include "ProgressLine.h"
#include "WindowTexts.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "Usage: reelbinder-cli VIDEO.avi [-a AUDIO] [-o OUTPUT.vp6]\n"
    "Builds an EA .vp6 movie from an AVI with VP6 (VP60) video and, with -a, an EA audio stream\n"
    "file with a GSTR header (.asf/.dat): each frame is followed by the next audio chunk.\n"
    "  -a AUDIO    the audio stream file; without it the movie has no sound\n"
    "  -o OUTPUT   the movie to write; without it the video's name with its last four\n"
    "              characters replaced by .vp6\n"
    "  -h, --help  show this text\n";

struct Options {
    std::string Video;
    std::optional<std::string> Audio;
    std::optional<std::string> Output;
    bool Help = false;
};

// Reads the command line; nothing when it is not understood.
std::optional<Options> ParseCommandLine(int argc, char** argv)
{
    Options options;
    bool haveVideo = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            options.Help = true;
        } else if (!optionsEnded && (arg == "-a" || arg == "-o")) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "reelbinder-cli: %s needs a file name\n", argv[i]);
                return std::nullopt;
            }
            (arg == "-a" ? options.Audio : options.Output) = argv[++i];
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "reelbinder-cli: unknown option %s\n", argv[i]);
            return std::nullopt;
        } else if (haveVideo) {
            std::fprintf(stderr, "reelbinder-cli: one video file only (%s)\n", argv[i]);
            return std::nullopt;
        } else {
            options.Video = arg;
            haveVideo = true;
        }
    }
    if (!haveVideo && !options.Help) {
        std::fprintf(stderr, "reelbinder-cli: no video file given\n");
        return std::nullopt;
    }
    return options;
}

int Refuse(std::string_view text)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return kExitFailed;
}

void PrintLine(const std::string& text)
{
    std::printf("%s\n", text.c_str());
}

void PrintVideoInfo(const std::string& video)
{
    ea::MovieHeader header;
    moviemux::ReadVideoInfo(video, header);
    PrintLine(moviemux::VideoCodecText(header));
    PrintLine(moviemux::FrameResolutionText(header));
    PrintLine(moviemux::VideoLengthText(header));
    PrintLine(moviemux::MaxFrameDataText(header));
    PrintLine(moviemux::VideoRateText(header));
}

void PrintAudioInfo(const std::string& audio)
{
    ea::MovieHeader header;
    moviemux::ReadSoundInfo(audio, header);
    PrintLine(moviemux::AudioCodecText(header));
}

void Convert(const Options& options, const std::string& output)
{
    const std::string audio = options.Audio.value_or(moviemux::kNoAudio);
    if (!reelbinder_cli::StandardErrorIsTerminal()) {
        reelbinder_cli::NoProgress video;
        reelbinder_cli::NoProgress sound;
        moviemux::ConvertToMovie(video, sound, options.Video, audio, output);
        return;
    }
    reelbinder_cli::ProgressLine progress(options.Audio.has_value());
    try {
        moviemux::ConvertToMovie(progress.Video(), progress.Audio(), options.Video, audio, output);
    } catch (...) {
        progress.Clear();
        throw;
    }
    progress.Clear();
}

// The window's order: the video is checked and described, then the audio, then the conversion.
int Run(const Options& options)
{
    switch (moviemux::GetVP6Profile(options.Video)) {
    case 1:
        break;
    case 2:
        return Refuse(moviemux::kVP61Refused);
    default:
        return Refuse(moviemux::kNotVP6Refused);
    }
    if (options.Audio && !moviemux::IsGSTRStream(*options.Audio))
        return Refuse(moviemux::kNotGSTRRefused);

    const std::string output = options.Output.value_or(moviemux::DefaultOutputName(options.Video));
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
    const auto options = ParseCommandLine(argc, argv);
    if (!options) {
        std::fprintf(stderr, "%s", kUsage.data());
        return kExitUsage;
    }
    if (options->Help) {
        std::printf("%s", kUsage.data());
        return 0;
    }
    try {
        return Run(*options);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailed;
    }
}

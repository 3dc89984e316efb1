// tonesmith-cli: the console twin of the Tonesmith window. Makes an EA audio stream file (GSTR
// header, EA-XA) from a sound file with the built-in encoder, for scripts and batch work; shows
// its progress on a terminal and tells success by its exit status.
#include "sound/SoundError.h"
#include "sound/SoundToStream.h"

#include "encode/Layer3Rates.h"

#include "io/FileError.h"
#include "platform/Console.h"
#include "platform/Interrupts.h"
#include "platform/Utf8.h"
#include "version/Version.h"

#include <cmath>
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
    "Usage: tonesmith-cli IN OUT [--fps R] [--rate HZ] [--quality fast|best] [--header gstr|pt]\n"
    "                            [--codec 10|23] [--bitrate K]\n"
    "Makes an EA audio stream file (EA-XA ADPCM, as the movies carry it) from a sound file:\n"
    "WAV, AIFF, FLAC, Ogg Vorbis/Opus, MP3 and what else libsndfile reads; 1 to 6 channels.\n"
    "  --fps R            one audio chunk per video frame at R frames per second (a number such\n"
    "                     as 25 or 29.97, or a fraction such as 30000/1001); 25 when not given\n"
    "  --rate HZ          resample to HZ; the file's own rate when not given\n"
    "  --quality Q        fast, or best (the default: a deeper search, a little more quality)\n"
    "  --header H         gstr (the default, as in the movies) or pt\n"
    "  --revision N       header revision 0 to 3 (default 3 for gstr, 0 for pt)\n"
    "  --dither           add triangular dither where the file has more than 16 bits\n"
    "  --codec C          10 (the default): EA-XA; 23: EA Layer III through libmp3lame (1 or 2\n"
    "                     channels at 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or\n"
    "                     48000 Hz)\n"
    "  --bitrate K        Layer III bit rate in kbit/s: 32 to 320 at 32000 Hz and above, 8 to 160\n"
    "                     at 16000 to 24000 Hz, 8 to 64 below (96 mono, 160 stereo at 32000 Hz and\n"
    "                     above when not given; about 2 bits per sample and channel below)\n"
    "  -h, --help         show this text\n"
    "  --version          show the version\n";

struct Options {
    std::string Input;
    std::string Output;
    ea::sound::EncodeJob Job;
    std::optional<int> Revision;
    bool Bitrate = false;
    bool Help = false;
    bool Version = false;
};

void PrintError(const std::string& text) { ea::utf8::WriteError(text + "\n"); }

std::optional<unsigned long> Number(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoul(text);
}

// "25", "29.97" (up to three decimals) or "30000/1001" as a rate and scale.
bool ParseFrameRate(const std::string& text, ea::encode::StreamSettings& s)
{
    const auto slash = text.find('/');
    if (slash != std::string::npos) {
        const auto num = Number(text.substr(0, slash));
        const auto den = Number(text.substr(slash + 1));
        if (!num || !den || *num == 0 || *den == 0)
            return false;
        s.FrameRate = static_cast<std::uint32_t>(*num);
        s.FrameScale = static_cast<std::uint32_t>(*den);
        return true;
    }
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (fraction.size() > 3)
        return false;
    fraction.resize(3, '0');
    const auto w = Number(whole.empty() ? "0" : whole);
    const auto f = Number(fraction);
    if (!w || !f || *w > 100000 || (*w == 0 && *f == 0))
        return false;
    s.FrameRate = static_cast<std::uint32_t>(*w * 1000 + *f);
    s.FrameScale = 1000;
    return true;
}

std::optional<Options> ParseCommandLine(const std::vector<std::string>& args)
{
    Options o;
    std::vector<std::string> names;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool option = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!option) {
            names.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            o.Help = true;
        } else if (arg == "--version") {
            o.Version = true;
        } else if (arg == "--dither") {
            o.Job.Sound.Dither = true;
        } else if (arg == "--fps" || arg == "--rate" || arg == "--quality" || arg == "--header" || arg == "--revision" ||
                   arg == "--codec" || arg == "--bitrate") {
            if (i + 1 >= args.size()) {
                PrintError("tonesmith-cli: " + arg + " needs a value");
                return std::nullopt;
            }
            const std::string& value = args[++i];
            bool good = true;
            if (arg == "--fps") {
                good = ParseFrameRate(value, o.Job.Stream);
            } else if (arg == "--rate") {
                const auto rate = Number(value);
                good = rate && *rate >= 1000 && *rate <= 384000;
                o.Job.Sound.SampleRate = good ? static_cast<int>(*rate) : 0;
            } else if (arg == "--quality") {
                good = value == "fast" || value == "best";
                o.Job.Stream.Search = value == "fast" ? eaxa::Quality::Fast : eaxa::Quality::Best;
            } else if (arg == "--header") {
                good = value == "gstr" || value == "pt";
                o.Job.Stream.Marker = value == "pt" ? ea::HeaderMarker::PT : ea::HeaderMarker::GSTR;
            } else if (arg == "--codec") {
                good = value == "10" || value == "23";
                o.Job.Stream.Codec = value == "23" ? ea::kCodecMpeg : ea::kCodecEAXA;
            } else if (arg == "--bitrate") {
                const auto kbps = Number(value);
                good = kbps && ea::encode::IsLayer3Bitrate(static_cast<int>(*kbps));
                o.Job.Stream.Bitrate = good ? static_cast<int>(*kbps) : 0;
                o.Bitrate = true;
            } else {
                const auto revision = Number(value);
                good = revision && *revision <= 3;
                o.Revision = good ? static_cast<int>(*revision) : 0;
            }
            if (!good) {
                PrintError("tonesmith-cli: " + arg + " " + value + " is not understood");
                return std::nullopt;
            }
        } else {
            PrintError("tonesmith-cli: unknown option " + arg);
            return std::nullopt;
        }
    }
    if (o.Help || o.Version)
        return o;
    if (names.size() != 2) {
        PrintError(names.size() < 2 ? "tonesmith-cli: an input and an output file are needed"
                                    : "tonesmith-cli: one input and one output file only (" + names[2] + ")");
        return std::nullopt;
    }
    if (o.Bitrate && o.Job.Stream.Codec != ea::kCodecMpeg) {
        PrintError("tonesmith-cli: --bitrate is for --codec 23");
        return std::nullopt;
    }
    o.Job.Input = names[0];
    o.Job.Output = names[1];
    o.Job.Stream.Revision = o.Revision.value_or(o.Job.Stream.Marker == ea::HeaderMarker::GSTR ? 3 : 0);
    return o;
}

// "Encoding:  45%" on standard error, redrawn in place; only on a terminal.
class ProgressLine {
public:
    void Show(std::uint64_t done, std::uint64_t total)
    {
        const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
        if (percent == shown_)
            return;
        shown_ = percent;
        std::fprintf(stderr, "\rEncoding: %3d%%", percent);
        std::fflush(stderr);
    }
    void Clear()
    {
        if (shown_ >= 0)
            std::fprintf(stderr, "\r              \r");
        shown_ = -1;
    }

private:
    int shown_ = -1;
};

int Run(const Options& o)
{
    ProgressLine line;
    ea::sound::EncodeProgress progress;
    if (ea::platform::IsTerminal(ea::platform::StandardStream::Error))
        progress = [&line](std::uint64_t done, std::uint64_t total) { line.Show(done, total); };
    try {
        const ea::sound::EncodeSummary s = ea::sound::EncodeSoundFile(o.Job, progress);
        line.Clear();
        std::printf("%s: %d channel%s, %d Hz, %llu samples in %llu chunks\n", o.Job.Output.c_str(), s.Channels,
                    s.Channels == 1 ? "" : "s", s.SampleRate, static_cast<unsigned long long>(s.Samples),
                    static_cast<unsigned long long>(s.DataChunks));
        return 0;
    } catch (...) {
        line.Clear();
        throw;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // An interrupted run leaves no temporary output behind.
    ea::platform::RemoveTemporariesOnInterrupt();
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
        std::printf("tonesmith-cli %s\n", std::string(ea::version::kVersion).c_str());
        return 0;
    }
    try {
        return Run(*options);
    } catch (const ea::sound::SoundFileError& e) {
        PrintError("tonesmith-cli: " + std::string(e.what()));
    } catch (const ea::encode::StreamError& e) {
        PrintError("tonesmith-cli: " + options->Job.Input + ": " + e.what());
    } catch (const std::exception& e) {
        PrintError("tonesmith-cli: " + std::string(e.what()));
    }
    return kExitFailed;
}

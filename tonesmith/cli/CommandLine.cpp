/*
 * Turns tonesmith-cli's arguments into a CommandLine of settings and input/output tasks, or into
 * one refusal line. ParseCommandLine walks the arguments once, setting flags and stream or sound
 * settings as options arrive and collecting every other word as a name. Only after that walk does
 * it apply the checks that depend on several options: --bitrate against the codec, the default
 * header revision, and whether the names form one IN OUT pair or a list of inputs for -o. Number
 * and ParseFrameRate check numbers, and OutputInFolder derives each -o output.
 */
#include "cli/CommandLine.h"

#include "encode/Layer3Rates.h"
#include "platform/Files.h"

#include <algorithm>

namespace tonesmith {

namespace {

// The joined spelling carries its value inside the same argument, so it is matched by prefix and
// not by TakesValue.
constexpr std::string_view kOutputDirAssign = "--output-dir=";

// At most nine digits and nothing else, with no sign, space or point, so the value stays below
// 10^9 and std::stoul cannot throw or overflow; "007" gives 7.
std::optional<unsigned long> Number(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoul(text);
}

// "25", "29.97" (up to three decimals) or "30000/1001" as a rate and scale.
bool ParseFrameRate(const std::string& text, ea::encode::StreamSettings& s)
{
    // The fraction form keeps both parts as given: "30000/1001" gives FrameRate 30000 and
    // FrameScale 1001, and a zero on either side is refused.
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
    // Otherwise the rate is counted in thousandths: "29.97" splits into "29" and "97", the
    // fraction is padded to "970", giving 29970 over 1000; "25" has no dot, so its fraction "000"
    // gives 25000.
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (fraction.size() > 3)
        return false;
    fraction.resize(3, '0');
    // ".5" counts as 500/1000, and a second dot falls into the fraction and fails Number; capping
    // the whole part at 100000 keeps w*1000+f within 32 bits.
    const auto w = Number(whole.empty() ? "0" : whole);
    const auto f = Number(fraction);
    if (!w || !f || *w > 100000 || (*w == 0 && *f == 0))
        return false;
    s.FrameRate = static_cast<std::uint32_t>(*w * 1000 + *f);
    s.FrameScale = 1000;
    return true;
}

// Each option listed here takes the next argument as its value and is refused when it comes last.
bool TakesValue(std::string_view arg)
{
    return arg == "--fps" || arg == "--rate" || arg == "--quality" || arg == "--header" || arg == "--revision" ||
           arg == "--codec" || arg == "--bitrate" || arg == "-o" || arg == "--output-dir";
}

// Every refusal leaves Line empty and puts the program's name before the reason.
ParsedCommandLine Refused(std::string why) { return {std::nullopt, "tonesmith-cli: " + std::move(why)}; }

} // namespace

// The stem runs from after the last path separator to the last dot: "music/track.wav" with folder
// "out" gives "out/track.dat", "a.tar.gz" gives "a.tar.dat", and ".wav" gives ".dat".
std::string OutputInFolder(const std::string& folder, const std::string& input)
{
    const auto separator = std::find_if(input.rbegin(), input.rend(), ea::platform::IsPathSeparator);
    // rend() minus the found position is the index just past that separator, or 0 when there is
    // none, so the whole name is kept.
    std::string stem = input.substr(static_cast<std::size_t>(input.rend() - separator));
    if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos)
        stem.resize(dot);
    // A "/" is added only when the folder is non-empty and does not already end in a separator; an
    // empty folder gives the bare name.
    if (folder.empty() || ea::platform::IsPathSeparator(folder.back()))
        return folder + stem + ".dat";
    return folder + "/" + stem + ".dat";
}

ParsedCommandLine ParseCommandLine(std::span<const std::string> arguments, const NameExists& exists)
{
    CommandLine line;
    std::vector<std::string> names;
    std::optional<int> revision;
    bool bitrateGiven = false;
    bool outputDirGiven = false;
    bool optionsEnded = false;
    // arguments[0] is skipped; a repeated option overwrites the earlier one, so the last one given
    // wins.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // After "--" every argument is a name, and so are a lone "-" and any word that does not
        // start with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            names.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            line.Help = true;
        } else if (arg == "--version") {
            line.Version = true;
        } else if (arg == "-n" || arg == "--no-overwrite") {
            line.NoOverwrite = true;
        } else if (arg == "-q" || arg == "--quiet") {
            line.Quiet = true;
        } else if (arg == "--dither") {
            line.Sound.Dither = true;
        } else if (TakesValue(arg) || arg.starts_with(kOutputDirAssign)) {
            const bool joined = arg.starts_with(kOutputDirAssign);
            if (!joined && i + 1 >= arguments.size())
                return Refused(arg + " needs a value");
            // ++i consumes the value so the loop skips it, and the value is taken even when it
            // starts with a dash: "-o -x" makes "-x" the folder.
            const std::string value = joined ? arg.substr(kOutputDirAssign.size()) : arguments[++i];
            bool good = true;
            if (joined || arg == "-o" || arg == "--output-dir") {
                good = !value.empty();
                line.OutputDir = value;
                outputDirGiven = true;
            } else if (arg == "--fps") {
                good = ParseFrameRate(value, line.Stream);
            } else if (arg == "--rate") {
                const auto rate = Number(value);
                if (!rate || *rate < ea::sound::kMinSampleRate || *rate > ea::sound::kMaxSampleRate)
                    return Refused("--rate " + value + ": sample rates of " + std::to_string(ea::sound::kMinSampleRate) +
                                   " to " + std::to_string(ea::sound::kMaxSampleRate) + " Hz are taken");
                line.Sound.SampleRate = static_cast<int>(*rate);
            } else if (arg == "--quality") {
                // A bad value is still stored here, but it is refused below before any line is
                // returned.
                good = value == "fast" || value == "best";
                line.Stream.Search = value == "fast" ? eaxa::Quality::Fast : eaxa::Quality::Best;
            } else if (arg == "--header") {
                good = value == "gstr" || value == "pt";
                line.Stream.Marker = value == "pt" ? ea::HeaderMarker::PT : ea::HeaderMarker::GSTR;
            } else if (arg == "--codec") {
                good = value == "10" || value == "23";
                line.Stream.Codec = value == "23" ? ea::kCodecMpeg : ea::kCodecEAXA;
            } else if (arg == "--bitrate") {
                const auto kbps = Number(value);
                good = kbps && ea::encode::IsLayer3Bitrate(static_cast<int>(*kbps));
                line.Stream.Bitrate = good ? static_cast<int>(*kbps) : 0;
                bitrateGiven = true;
            } else {
                // The only value option left here is --revision.
                const auto n = Number(value);
                good = n && *n <= 3;
                revision = good ? static_cast<int>(*n) : 0;
            }
            if (!good)
                return Refused(arg + " " + value + " is not understood");
        } else if (exists(arg)) {
            names.push_back(arg);
        } else {
            return Refused("unknown option " + arg + " (and no file of that name)");
        }
    }
    // Help and version answer before names or combinations are checked, so "--help" on its own
    // succeeds.
    if (line.Help || line.Version)
        return {std::move(line), {}};
    // This is checked after the walk, so "--bitrate 96 --codec 23" is accepted just as the reverse
    // order is.
    if (bitrateGiven && line.Stream.Codec != ea::kCodecMpeg)
        return Refused("--bitrate is for --codec 23");
    // Without --revision, the header decides: 3 for GSTR, 0 for PT.
    line.Stream.Revision = revision.value_or(line.Stream.Marker == ea::HeaderMarker::GSTR ? 3 : 0);
    // With a folder, every name is an input with an OutputInFolder name; whether the folder exists
    // is checked by main, not here.
    if (outputDirGiven) {
        if (names.empty())
            return Refused("no input file given");
        for (const std::string& name : names)
            line.Tasks.push_back({name, OutputInFolder(line.OutputDir, name)});
        return {std::move(line), {}};
    }
    if (names.size() < 2)
        return Refused("an input and an output file are needed (or -o DIR and the inputs)");
    if (names.size() > 2)
        return Refused("one input and one output file, or -o DIR before several inputs (" + names[2] + ")");
    line.Tasks.push_back({names[0], names[1]});
    return {std::move(line), {}};
}

// main prints this text for --help and after a refusal's error line.
std::string_view UsageText()
{
    return "Usage: tonesmith-cli [options] IN OUT\n"
           "       tonesmith-cli [options] -o DIR IN...\n"
           "Makes an EA audio stream file (EA-XA ADPCM, as the movies carry it) from a sound file:\n"
           "WAV, AIFF, FLAC, Ogg Vorbis/Opus, MP3 and what else libsndfile reads; 1 to 6 channels.\n"
           "Two names without -o are the input and the output; with -o every name is an input.\n"
           "  -o, --output-dir DIR  write each input's stream into DIR (a folder that exists) as\n"
           "                        NAME.dat, NAME being the input's name without its extension\n"
           "  -n, --no-overwrite    leave an output that exists alone and skip its input\n"
           "  -q, --quiet           no progress, summaries or notes: warnings and errors only\n"
           "  --fps R               one audio chunk per video frame at R frames per second (a number\n"
           "                        such as 25 or 29.97, or a fraction such as 30000/1001); 25 when\n"
           "                        not given\n"
           "  --rate HZ             resample to HZ (1000 to 768000); the file's own rate when not given\n"
           "  --quality Q           fast, or best (the default: a deeper search, a little more quality)\n"
           "  --header H            gstr (the default, as in the movies) or pt\n"
           "  --revision N          header revision 0 to 3 (default 3 for gstr, 0 for pt)\n"
           "  --dither              add triangular dither where the file has more than 16 bits\n"
           "  --codec C             10 (the default): EA-XA; 23: EA Layer III through libmp3lame (1 or\n"
           "                        2 channels at 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100\n"
           "                        or 48000 Hz)\n"
           "  --bitrate K           Layer III bit rate in kbit/s: 32 to 320 at 32000 Hz and above, 8 to\n"
           "                        160 at 16000 to 24000 Hz, 8 to 64 below (96 mono, 160 stereo at\n"
           "                        32000 Hz and above when not given; about 2 bits per sample and\n"
           "                        channel below)\n"
           "  -h, --help            show this text\n"
           "  --version             show the version\n"
           "  --                    every argument after it is a file name\n"
           "Exit status: 0 every input done; 1 an input failed, or held less sound than its header\n"
           "announces (what it held is written); 2 the command line was not understood.\n";
}

} // namespace tonesmith

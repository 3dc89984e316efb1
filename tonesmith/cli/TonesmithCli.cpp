// tonesmith-cli: the console twin of the Tonesmith window. Makes EA audio stream files (GSTR
// header, EA-XA) from sound files with the built-in encoder, for scripts and batch work; shows
// its progress on a terminal and tells success by its exit status.
#include "cli/CommandLine.h"

#include "sound/SoundError.h"
#include "sound/SoundToStream.h"

#include "io/FileError.h"
#include "platform/Console.h"
#include "platform/Interrupts.h"
#include "platform/Utf8.h"
#include "version/Version.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void PrintError(const std::string& text) { ea::utf8::WriteError("tonesmith-cli: " + text + "\n"); }

void PrintLine(const std::string& text)
{
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::filesystem::path Path(const std::string& name) { return ea::utf8::ToPath(name); }

bool Exists(const std::string& name)
{
    std::error_code ec;
    return std::filesystem::exists(Path(name), ec);
}

// Whether two names are one file: the same file through a link, or (for an output not made yet)
// the same name once made absolute and tidied.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (std::filesystem::equivalent(Path(a), Path(b), ec))
        return true;
    const auto absoluteA = std::filesystem::absolute(Path(a), ec).lexically_normal();
    const auto absoluteB = std::filesystem::absolute(Path(b), ec).lexically_normal();
    return !ec && absoluteA == absoluteB;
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
    ~ProgressLine() { Clear(); }

private:
    int shown_ = -1;
};

// The stream forms that FFmpeg reads: EA-XA of one or two channels under a GSTR header of
// revision 3 (the real movies' form) or a PT header of revision 1 or 2. spoolcat reads them all.
bool FfmpegReads(const ea::encode::StreamSettings& s, int channels)
{
    if (s.Codec != ea::kCodecEAXA || channels > 2)
        return false;
    return s.Marker == ea::HeaderMarker::GSTR ? s.Revision == 3 : s.Revision == 1 || s.Revision == 2;
}

// What in the stream the real movies never have (they carry stereo EA-XA under a GSTR header of
// revision 3); empty when there is nothing such.
std::string UnusualForm(const ea::encode::StreamSettings& s, int channels)
{
    std::vector<std::string> parts;
    if (s.Codec == ea::kCodecMpeg)
        parts.push_back("codec-23 (Layer III) sound");
    if (s.Marker == ea::HeaderMarker::PT)
        parts.push_back("a PT header of revision " + std::to_string(s.Revision));
    else if (s.Revision != 3)
        parts.push_back("a GSTR header of revision " + std::to_string(s.Revision));
    if (channels > 2)
        parts.push_back(std::to_string(channels) + " channels");
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

// Encodes one input; false when it failed or its sound was shorter than announced.
bool Encode(const tonesmith::CommandLine& line, const tonesmith::Task& task)
{
    ea::sound::EncodeJob job{task.Input, task.Output, line.Sound, line.Stream};
    ProgressLine progressLine;
    ea::sound::EncodeProgress progress;
    if (!line.Quiet && ea::platform::IsTerminal(ea::platform::StandardStream::Error))
        progress = [&progressLine](std::uint64_t done, std::uint64_t total) { progressLine.Show(done, total); };
    try {
        const ea::sound::EncodeSummary s = ea::sound::EncodeSoundFile(job, progress);
        progressLine.Clear();
        if (!line.Quiet) {
            char counts[160];
            std::snprintf(counts, sizeof counts, ": %d channel%s, %d Hz, %llu samples in %llu chunks", s.Channels,
                          s.Channels == 1 ? "" : "s", s.SampleRate, static_cast<unsigned long long>(s.Samples),
                          static_cast<unsigned long long>(s.DataChunks));
            PrintLine(task.Output + counts);
            if (const std::string form = UnusualForm(line.Stream, s.Channels); !form.empty())
                PrintError("note: '" + task.Output + "' has " + form + ", which the real movies never have (they " +
                           "carry EA-XA under a GSTR header of revision 3); spoolcat reads it" +
                           (FfmpegReads(line.Stream, s.Channels) ? ", and so does FFmpeg" : ", FFmpeg does not"));
        }
        bool whole = true;
        if (s.Input.Short()) {
            PrintError("warning: " + ea::sound::ShortSoundText(task.Input, s.Input, s.InputRate) +
                       "; the stream holds what is there");
            whole = false;
        }
        if (s.Vanished > 0) {
            PrintError("warning: '" + task.Input + "' gave " + std::to_string(s.Vanished) +
                       " samples fewer than it held when it was measured (it changed while it was read); the " +
                       "stream holds silence in their place");
            whole = false;
        }
        return whole;
    } catch (const ea::sound::SoundFileError& e) {
        progressLine.Clear();
        PrintError(e.what());
    } catch (const ea::encode::StreamError& e) {
        progressLine.Clear();
        PrintError(task.Input + ": " + e.what());
    } catch (const std::exception& e) {
        progressLine.Clear();
        PrintError(e.what());
    }
    return false;
}

// Runs every task in turn; false when any failed. An output is never written over an input of
// the run (also through a link), nor over the output of an earlier input.
bool Run(const tonesmith::CommandLine& line)
{
    bool allDone = true;
    for (std::size_t k = 0; k < line.Tasks.size(); ++k) {
        const tonesmith::Task& task = line.Tasks[k];
        if (line.Tasks.size() > 1 && !line.Quiet)
            PrintLine(task.Input + ":");
        bool refused = false;
        for (const tonesmith::Task& other : line.Tasks) {
            std::error_code ec;
            if (std::filesystem::equivalent(Path(task.Output), Path(other.Input), ec)) {
                PrintError(ea::io::FileError(ea::io::FileOperation::Replace, task.Output,
                                             "it is the input '" + other.Input + "'")
                               .what());
                refused = true;
                break;
            }
        }
        for (std::size_t j = 0; j < k && !refused; ++j) {
            if (SameFile(task.Output, line.Tasks[j].Output)) {
                PrintError("will not write '" + task.Output + "' for '" + task.Input + "': it is the output of '" +
                           line.Tasks[j].Input + "'");
                refused = true;
            }
        }
        if (refused) {
            allDone = false;
            continue;
        }
        if (line.NoOverwrite && Exists(task.Output)) {
            if (!line.Quiet)
                PrintLine("Skipped: '" + task.Output + "' is there already.");
            continue;
        }
        allDone = Encode(line, task) && allDone;
    }
    return allDone;
}

bool IsFolder(const std::string& name)
{
    std::error_code ec;
    return std::filesystem::is_directory(Path(name), ec);
}

} // namespace

int main(int argc, char** argv)
{
    // An interrupted run leaves no temporary output behind.
    ea::platform::RemoveTemporariesOnInterrupt();
    const std::vector<std::string> arguments = ea::utf8::Arguments(argc, argv);
    const tonesmith::ParsedCommandLine parsed = tonesmith::ParseCommandLine(arguments, Exists);
    if (!parsed.Line) {
        ea::utf8::WriteError(parsed.Error + "\n" + std::string(tonesmith::UsageText()));
        return kExitUsage;
    }
    const tonesmith::CommandLine& line = *parsed.Line;
    if (line.Help) {
        std::fputs(std::string(tonesmith::UsageText()).c_str(), stdout);
        return 0;
    }
    if (line.Version) {
        PrintLine("tonesmith-cli " + std::string(ea::version::kVersion));
        return 0;
    }
    if (!line.OutputDir.empty() && !IsFolder(line.OutputDir)) {
        PrintError("the output folder '" + line.OutputDir + "' " +
                   (Exists(line.OutputDir) ? "is not a folder" : "does not exist"));
        return kExitFailed;
    }
    return Run(line) ? 0 : kExitFailed;
}

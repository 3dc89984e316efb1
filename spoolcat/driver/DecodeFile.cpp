// DecodeFile: names the outputs, runs the chunk loop once per stream and is the one place where
// every failure of the run is caught and reported.
#include "driver/DecodeFile.h"

#include "driver/AVISaver.h"
#include "driver/DemuxStream.h"
#include "platform/Files.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>

namespace spoolcat {

namespace {

// A file in which no EA chunk was found: nothing was written for it.
class NoEaStream : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void ReportFailure(const std::string& why)
{
    std::cout << "UhOh. Something went wrong. I give up." << std::endl;
    ea::utf8::WriteError("spoolcat: " + why + "\n");
}

// The output base name: the stem, inside the output folder when there is one.
std::string OutputBase(const std::string& outputDir, const std::string& stem)
{
    if (outputDir.empty() || ea::platform::IsPathSeparator(outputDir.back()))
        return outputDir + stem;
    return outputDir + "/" + stem;
}

void Warn(const std::string& text)
{
    std::cout.flush();
    ea::utf8::WriteError("spoolcat: warning: " + text + "\n");
}

// What a stream lacks of what its headers announced: the frames of a movie (or, when they are all
// there, its audio chunks), the audio chunks of an audio stream. Empty when nothing is missing.
std::string Missing(const TAVISaver& s, bool cut)
{
    const auto part = [](std::int32_t written, std::int32_t announced, const char* what) {
        return std::to_string(written) + " of " + std::to_string(announced) + " " + what;
    };
    if (s.HasVideo && (s.FramesTaken < s.FrameCount || (cut && s.FrameCount > 0)))
        return part(s.FramesTaken, s.FrameCount, "frames");
    if (s.AudioSupported && s.AudioChunksTaken < s.AudioChunkCount)
        return part(s.AudioChunksTaken, s.AudioChunkCount, "audio chunks");
    return {};
}

// Tells what a stream that ended early lacks, and a damaged movie header. A stream cut inside a
// chunk or with such a header makes the file's run fail (what was decoded is kept); fewer frames
// or audio chunks than announced with a clean end are only told.
bool ReportStreamEnd(const TAVISaver& s, const std::string& fileName, int k)
{
    // A stream without any EA chunk (bytes after the last stream) has nothing to report.
    if (s.Skipped || !s.FoundEaChunk)
        return true;
    const std::string name = (k == 0 ? "" : "stream " + std::to_string(k + 1) + " of ") + "'" + fileName + "'";
    const bool damaged = s.DamagedFrameRate && s.AviOutput; // it only matters to an AVI written
    if (damaged)
        Warn(name + ": the movie header gives a frame rate of " + std::to_string(s.DamagedFrameRate->first) + "/" +
             std::to_string(s.DamagedFrameRate->second) + "; the AVI is written at " + std::to_string(s.FrameRate) +
             " frames per second");
    const std::string missing = Missing(s, s.EndedInsideChunk);
    if (s.EndedInsideChunk)
        Warn(name + " ends inside a chunk" + (missing.empty() ? "" : " after " + missing));
    else if (!missing.empty())
        Warn(name + " ends after " + missing);
    return !s.EndedInsideChunk && !damaged;
}

// Returns false when a stream was cut short or its movie header damaged; throws RunError for a
// failure of the run and NoEaStream for a file without any EA chunk.
bool DecodeStreams(const std::string& fileName, const RunOptions& options, RunOutputs& written)
{
    const std::string base = OutputBase(options.OutputDir, NameStem(fileName));
    std::vector<std::string> inputs = options.Inputs;
    if (std::find(inputs.begin(), inputs.end(), fileName) == inputs.end())
        inputs.push_back(fileName);
    bool complete = true;
    bool foundEaChunk = false;
    std::int64_t position = 0;
    for (int k = 0;; ++k) {
        TAVISaver state;
        state.BaseName = k == 0 ? base : base + "_" + std::to_string(k);
        state.Quiet = options.Quiet;
        state.NoOverwrite = options.NoOverwrite;
        state.WavBeside = options.WavBeside;
        state.RunInputs = inputs;
        state.RunWritten = &written;
        state.InputName = fileName;
        const std::int64_t next = DemuxStream(state, position, fileName);
        foundEaChunk = foundEaChunk || state.FoundEaChunk;
        complete = ReportStreamEnd(state, fileName, k) && complete;
        if (next <= position)
            break; // no further stream (0), or one that would start where this one did
        position = next;
    }
    if (!foundEaChunk)
        throw NoEaStream("no EA stream found in '" + fileName + "'");
    return complete;
}

} // namespace

std::string NameStem(std::string_view fileName)
{
    const auto separator = std::find_if(fileName.rbegin(), fileName.rend(), ea::platform::IsPathSeparator);
    std::string_view stem = fileName.substr(static_cast<std::size_t>(fileName.rend() - separator));
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string_view::npos)
        stem = stem.substr(0, dot);
    return std::string(stem);
}

bool DecodeFile(const std::string& fileName, const RunOptions& options)
{
    RunOutputs written;
    return DecodeFile(fileName, options, written);
}

bool DecodeFile(const std::string& fileName, const RunOptions& options, RunOutputs& written)
{
    try {
        return DecodeStreams(fileName, options, written);
    } catch (const NoEaStream& e) {
        // Not a failure of the run but of the input: said plainly, without the failure line.
        ea::utf8::WriteError("spoolcat: " + std::string(e.what()) + "\n");
    } catch (const std::bad_alloc&) {
        ReportFailure("out of memory");
    } catch (const std::exception& e) {
        ReportFailure(e.what());
    }
    return false;
}

bool DecodeFiles(const RunOptions& options)
{
    bool allDone = true;
    RunOutputs written;
    for (const std::string& input : options.Inputs) {
        // With several files, each one's lines follow its name.
        if (options.Inputs.size() > 1 && !options.Quiet)
            std::cout << input << ":" << std::endl;
        allDone = DecodeFile(input, options, written) && allDone;
    }
    return allDone;
}

} // namespace spoolcat

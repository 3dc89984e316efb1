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

namespace spoolcat {

namespace {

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

void DecodeStreams(const std::string& fileName, const RunOptions& options)
{
    const std::string base = OutputBase(options.OutputDir, NameStem(fileName));
    std::vector<std::string> inputs = options.Inputs;
    if (std::find(inputs.begin(), inputs.end(), fileName) == inputs.end())
        inputs.push_back(fileName);
    std::int64_t position = 0;
    for (int k = 0;; ++k) {
        TAVISaver state;
        state.BaseName = k == 0 ? base : base + "_" + std::to_string(k);
        state.Quiet = options.Quiet;
        state.NoOverwrite = options.NoOverwrite;
        state.RunInputs = inputs;
        const std::int64_t next = DemuxStream(state, position, fileName);
        if (next <= position)
            return; // no further stream (0), or one that would start where this one did
        position = next;
    }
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
    try {
        DecodeStreams(fileName, options);
        return true;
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
    for (const std::string& input : options.Inputs) {
        // With several files, each one's lines follow its name.
        if (options.Inputs.size() > 1 && !options.Quiet)
            std::cout << input << ":" << std::endl;
        allDone = DecodeFile(input, options) && allDone;
    }
    return allDone;
}

} // namespace spoolcat

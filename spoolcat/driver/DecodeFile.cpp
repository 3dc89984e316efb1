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

void DecodeStreams(const std::string& fileName)
{
    const std::string stem = NameStem(fileName);
    std::int64_t position = 0;
    for (int k = 0;; ++k) {
        TAVISaver state;
        state.BaseName = k == 0 ? stem : stem + "_" + std::to_string(k);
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

bool DecodeFile(const std::string& fileName)
{
    try {
        DecodeStreams(fileName);
        return true;
    } catch (const std::bad_alloc&) {
        ReportFailure("out of memory");
    } catch (const std::exception& e) {
        ReportFailure(e.what());
    }
    return false;
}

} // namespace spoolcat

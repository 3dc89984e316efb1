// Output lifecycle of one stream: at most one file, opened once the headers it needs are read.
#include "writers/Outputs.h"

#include "RunError.h"
#include "driver/AVISaver.h"
#include "platform/Utf8.h"
#include "writers/AviWriter.h"
#include "writers/WavWriter.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace spoolcat {

namespace {

// An output is never written over an input of the run, also not through a link to it; with
// NoOverwrite one that exists is left alone, with a note, and its stream is not decoded.
bool MayWrite(TAVISaver& s, const std::string& target)
{
    const std::filesystem::path path = ea::utf8::ToPath(target);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return true;
    for (const std::string& input : s.RunInputs)
        if (std::filesystem::equivalent(path, ea::utf8::ToPath(input), ec))
            throw RunError("will not write '" + target + "': it is the input '" + input + "'");
    if (!s.NoOverwrite)
        return true;
    s.Skipped = true;
    if (!s.Quiet)
        std::cout << "Skipped: '" << target << "' is there already." << std::endl;
    return false;
}

} // namespace

void OpenOutputs(TAVISaver& s)
{
    if (s.OutputsOpen || s.Skipped)
        return;
    s.PcmBuffer.clear();
    s.PcmSize = 0;
    if (!s.HasVideo && !s.AudioSupported)
        return;
    if (!MayWrite(s, s.BaseName + (s.HasVideo ? ".avi" : ".wav")))
        return;
    if (s.HasVideo)
        OpenAvi(s);
    else
        OpenWav(s);
    // The headers go out before the run says it is under way: an output that cannot be written
    // fails here, not some way into the movie.
    s.OutputFile.Flush();
    if (!s.Quiet)
        std::cout << "Processing..." << std::flush;
}

void CloseOutputs(TAVISaver& s)
{
    if (!s.OutputsOpen)
        return;
    FinishFile(s);
    s.PcmBuffer = {};
    s.PcmSize = 0;
    if (!s.Quiet)
        std::cout << " Done!" << std::endl;
}

void AbandonOutputs(TAVISaver& s) noexcept
{
    AbandonFile(s);
}

} // namespace spoolcat

// Output lifecycle of one stream: at most one file, opened once the headers it needs are read.
#include "writers/Outputs.h"

#include "driver/AVISaver.h"
#include "writers/AviWriter.h"
#include "writers/WavWriter.h"

#include <iostream>

namespace spoolcat {

void OpenOutputs(TAVISaver& s)
{
    if (s.OutputsOpen)
        return;
    s.PcmBuffer.clear();
    s.PcmSize = 0;
    if (s.HasVideo)
        OpenAvi(s);
    else if (s.AudioSupported)
        OpenWav(s);
    else
        return;
    // The headers go out before the run says it is under way: an output that cannot be written
    // fails here, not some way into the movie.
    s.OutputFile.Flush();
    std::cout << "Processing..." << std::flush;
}

void CloseOutputs(TAVISaver& s)
{
    if (!s.OutputsOpen)
        return;
    FinishFile(s);
    s.PcmBuffer = {};
    s.PcmSize = 0;
    std::cout << " Done!" << std::endl;
}

void AbandonOutputs(TAVISaver& s) noexcept
{
    AbandonFile(s);
}

} // namespace spoolcat

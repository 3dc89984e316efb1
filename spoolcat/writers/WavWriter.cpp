// WAV writer; the file is finished by FinishFile, shared with the AVI writer.
#include "writers/WavWriter.h"

#include "driver/AVISaver.h"
#include "writers/AviWriter.h"

#include "riff/Wave.h"

namespace spoolcat {

void OpenWav(TAVISaver& s)
{
    s.OutputFile = File::Create(s.BaseName + ".wav");
    s.OutputFile.SetWriteLimit(s.OutputLimit);
    s.OutputsOpen = true;
    s.RiffList.emplace();
    s.RiffList->StartRiff(s.OutputFile, ea::riff::kWAVE);
    TRIFFChunk fmt(s.OutputFile, ea::riff::kFmt);
    WriteWaveFormat(s);
    fmt.Finish(s.OutputFile);
    s.DataChunk.emplace(s.OutputFile, ea::riff::kData);
    s.IndexTable.reset();
}

void AppendPcm(TAVISaver& s)
{
    s.OutputFile.Write(PcmBytes(s));
}

} // namespace spoolcat

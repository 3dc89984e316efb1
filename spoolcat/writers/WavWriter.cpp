// WAV writer; the file is finished by FinishFile, shared with the AVI writer.
#include "writers/WavWriter.h"

#include "driver/AVISaver.h"
#include "writers/AviWriter.h"

namespace spoolcat {

void OpenWav(TAVISaver& s)
{
    s.OutputFile = File::Create(s.BaseName + ".wav");
    s.OutputFile.SetWriteLimit(s.OutputLimit);
    s.OutputsOpen = true;
    s.RiffList.emplace();
    s.RiffList->StartRiff(s.OutputFile, ea::MakeFourCC("WAVE"));
    TRIFFChunk fmt(s.OutputFile, ea::MakeFourCC("fmt "));
    WriteWaveFormat(s);
    fmt.Finish(s.OutputFile);
    s.DataChunk.emplace(s.OutputFile, ea::MakeFourCC("data"));
    s.IndexTable.reset();
}

void AppendPcm(TAVISaver& s)
{
    s.OutputFile.Write(PcmBytes(s));
}

} // namespace spoolcat

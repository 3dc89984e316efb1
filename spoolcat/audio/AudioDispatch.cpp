// Codec dispatch: 10 is EA-XA, 23 the Layer III glue; every other codec gives an empty chunk.
#include "audio/AudioDispatch.h"

#include "audio/AudioHeader.h"
#include "audio/EAXA.h"
#include "audio/MpegAudio.h"
#include "driver/AVISaver.h"

namespace spoolcat {

void DecodeAudioChunk(TAVISaver& s, std::span<std::uint8_t> payload)
{
    switch (s.Codec) {
    case kCodecEAXA: DecodeEAXA(s, payload); break;
    case kCodecMpeg: DecodeMpegAudio(s, payload); break;
    default:
        // Nothing decodes it: the chunk adds no samples (and never repeats the previous ones).
        s.PcmBuffer.clear();
        s.PcmSize = 0;
        break;
    }
}

} // namespace spoolcat

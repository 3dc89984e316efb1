// The audio fields of the per-stream state, filled from the parsed header and handed to the
// codecs as the narrow inputs they take.
#include "driver/StreamAudio.h"

#include "audio/AudioDispatch.h"
#include "codec/layer3/EaStreamDecoder.h"
#include "driver/AVISaver.h"
#include "driver/RunError.h"
#include "ea/AudioHeader.h"

#include <iostream>

namespace spoolcat {

namespace {

void ApplyFormat(TAVISaver& s, const ea::AudioFormat& f)
{
    s.Channels = f.Channels;
    s.BitsPerSample = f.BitsPerSample;
    s.SampleRate = f.SampleRate;
    s.Revision = f.Revision;
    s.Codec = f.Codec;
    s.SampleCount = f.SampleCount;
}

void DecideSupport(TAVISaver& s)
{
    const AudioSupport support = CheckAudioSupport(s.Codec, s.Channels);
    if (support == AudioSupport::UnknownCodec)
        std::cout << "unsupp audio type = " << s.Codec << std::endl;
    else if (support == AudioSupport::UnsupportedChannels)
        std::cout << "unsupp audio channels = " << s.Channels << std::endl;
    s.AudioSupported = support == AudioSupport::Decodable;
}

} // namespace

void SetAudioDefaults(TAVISaver& s)
{
    ea::AudioFormat defaults;
    defaults.SampleCount = s.SampleCount; // a header without a length keeps the previous one
    ApplyFormat(s, defaults);
}

void ReadAudioStreamHeader(TAVISaver& s, std::span<const std::uint8_t> payload)
{
    SetAudioDefaults(s);
    s.XAHistory = {};
    ea::AudioFormat base;
    base.SampleCount = s.SampleCount;
    const std::optional<ea::AudioFormat> header = ea::LoadAudioHeader(payload, base);
    if (!header)
        return; // no marker: the defaults stand, and so do the byte order and the support
    ApplyFormat(s, *header);
    s.BigEndianStream = header->BigEndianStream();
    DecideSupport(s);
}

std::uint32_t StreamValue(const TAVISaver& s, std::uint32_t value)
{
    return s.BigEndianStream ? ea::ByteSwap32(value) : value;
}

void MpegAudioOpen(TAVISaver& s)
{
    MpegAudioClose(s);
    if (s.Codec == kCodecMpeg && s.AudioSupported)
        s.MpegDecoder = std::make_unique<layer3::EaStreamDecoder>();
}

void MpegAudioClose(TAVISaver& s)
{
    s.MpegDecoder.reset();
}

void DecodeAudioChunk(TAVISaver& s, std::span<const std::uint8_t> payload)
{
    const AudioDecoders decoders{s.Codec, {s.Channels, s.Revision, s.BigEndianStream}, s.XAHistory, s.MpegDecoder.get()};
    try {
        DecodeAudioPayload(decoders, payload, s.PcmBuffer);
    } catch (const layer3::UnsupportedStream& e) {
        // A stream the decoder has no tools for ends the run, the decoder's code kept.
        throw RunError(e.what(), e.Code());
    }
    s.PcmSize = static_cast<std::int32_t>(s.PcmBuffer.size() * sizeof(std::int16_t));
}

} // namespace spoolcat

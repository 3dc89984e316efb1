// Tagged audio header: items of tag, length and big-endian value, 0xFC-0xFE markers standing
// alone, 0xFF at the end.
#include "audio/AudioHeader.h"

#include "driver/AVISaver.h"

#include <ea/Container.h>

#include <algorithm>
#include <iostream>

namespace spoolcat {

namespace {

// As a tag, 0xFF ends the header.
constexpr std::uint8_t kEndTag = 0xFF;
// As a length byte, 0xFF means the real length follows in the next four bytes, big-endian.
constexpr std::uint8_t kLongLength = 0xFF;

// A marker has no length and no value; the next byte is a new tag.
bool IsMarker(std::uint8_t tag) { return tag >= 0xFC && tag <= 0xFE; }

void StoreItem(TAVISaver& s, std::uint8_t tag, std::uint32_t value)
{
    // Values are stored as signed numbers, so a four-byte 0xFFFFFFFF becomes -1.
    const auto v = static_cast<std::int32_t>(value);
    switch (tag) {
    // Both 0x0B and 0x82 set the channel count, and a later item overwrites an earlier one.
    // Unknown tags are read past and dropped.
    case 0x0B: // channels
    case 0x82: s.Channels = v; break;
    case 0x80: s.Revision = v; break;
    case 0x84: s.SampleRate = v; break;
    case 0x85: s.SampleCount = v; break;
    case 0xA0: s.Codec = v; break;
    default: break;
    }
}

// Channel counts each decoder can take: the EA-XA history has six slots, Layer III is mono or stereo.
bool ChannelsDecodable(std::int32_t codec, std::int32_t channels)
{
    const std::int32_t most = codec == kCodecMpeg ? 2 : kXAMaxChannels;
    return channels >= 1 && channels <= most;
}

void DecideSupport(TAVISaver& s)
{
    s.AudioSupported = false;
    // The reason for a refusal is printed to standard output. AudioSupported is true only for
    // codec 10 or 23 with a channel count the decoder takes.
    if (s.Codec != kCodecEAXA && s.Codec != kCodecMpeg)
        std::cout << "unsupp audio type = " << s.Codec << std::endl;
    else if (!ChannelsDecodable(s.Codec, s.Channels))
        std::cout << "unsupp audio channels = " << s.Channels << std::endl;
    else
        s.AudioSupported = true;
}

} // namespace

// A header that lacks an item keeps these values, for example mono, 16-bit, 22050 Hz and EA-XA
// when it names no channels, rate or codec.
void SetAudioDefaults(TAVISaver& s)
{
    s.Channels = 1;
    s.BitsPerSample = 16;
    s.SampleRate = 22050;
    s.Revision = 0;
    s.Codec = kCodecEAXA;
}

std::uint32_t ReadBE(std::span<const std::uint8_t> bytes, std::size_t& cursor, std::int64_t count)
{
    std::uint32_t value = 0;
    // Bytes past the fourth are shifted out, so 01 02 03 04 05 gives 0x02030405.
    for (std::int64_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[cursor++];
    return value;
}

void ParseAudioHeader(TAVISaver& s, std::span<const std::uint8_t> header)
{
    std::size_t cursor = 0;
    while (cursor < header.size() && header[cursor] != kEndTag) {
        const std::uint8_t tag = header[cursor++];
        if (IsMarker(tag))
            continue;
        // A tag as the last byte has no length to read.
        if (cursor >= header.size())
            break;
        std::int64_t length = header[cursor++];
        if (length == kLongLength) {
            if (header.size() - cursor < 4)
                break;
            length = ReadBE(header, cursor, 4);
        }
        // The comparison is made in 64 bits, so a four-byte length near 2^32 cannot wrap.
        if (length > static_cast<std::int64_t>(header.size() - cursor))
            break; // an item running past the payload ends the header
        // For example, the bytes 84 02 56 22 set the sample rate to 0x5622, which is 22050.
        StoreItem(s, tag, ReadBE(header, cursor, length));
    }
    DecideSupport(s);
}

void ParsePTHeader(TAVISaver& s, std::span<const std::uint8_t> payload)
{
    s.BigEndianStream = false;
    // ReadAudioStreamHeader has checked that the four marker bytes are there.
    ParseAudioHeader(s, payload.subspan(4));
}

void ParseGSTRHeader(TAVISaver& s, std::span<const std::uint8_t> payload)
{
    s.BigEndianStream = true;
    // A GSTR payload of 4 to 7 bytes leaves an empty header, which keeps the defaults.
    ParseAudioHeader(s, payload.subspan(std::min<std::size_t>(8, payload.size())));
}

void ReadAudioStreamHeader(TAVISaver& s, std::span<const std::uint8_t> payload)
{
    SetAudioDefaults(s);
    // Each new stream starts its EA-XA predictors from an empty history.
    s.XAHistory = {};
    // A payload too short for a marker, or one with neither marker, keeps the defaults and is not
    // parsed.
    if (payload.size() < 4)
        return;
    const ea::FourCC marker = ea::LoadFourCC(payload.data());
    if (marker == ea::kPT00)
        ParsePTHeader(s, payload);
    else if (marker == ea::kGSTR)
        ParseGSTRHeader(s, payload);
}

std::uint32_t StreamValue(const TAVISaver& s, std::uint32_t value)
{
    // In a GSTR stream, a value loaded little-endian is byte-swapped, so 0x00005622 becomes
    // 0x22560000.
    return s.BigEndianStream ? ea::ByteSwap32(value) : value;
}

} // namespace spoolcat

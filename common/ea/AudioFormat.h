// What the tagged audio header of an SCHl chunk says about a stream: the values the decoders need
// and the encoder writes. The header parser fills it, the header writer stores it.
#pragma once

#include <cstdint>

namespace ea {

// Codec numbers of the tagged header.
inline constexpr std::int32_t kCodecEAXA = 10;
inline constexpr std::int32_t kCodecMpeg = 23;

// Item tags of the tagged header (each followed by a length byte and a big-endian value).
inline constexpr std::uint8_t kTagRevision = 0x80;
inline constexpr std::uint8_t kTagChannels = 0x82;
inline constexpr std::uint8_t kTagChannelsShort = 0x0B; // an older spelling of the channel count
inline constexpr std::uint8_t kTagSampleRate = 0x84;
inline constexpr std::uint8_t kTagSampleCount = 0x85;
inline constexpr std::uint8_t kTagCodec = 0xA0;
inline constexpr std::uint8_t kTagEnd = 0xFF;

// The marker in front of the tagged header: "PT\0\0" for a little-endian stream, "GSTR" and four
// more bytes for a big-endian one. The marker decides the byte order of the SCCl count and of
// the EA-XA values inside the SCDl payloads.
enum class HeaderMarker : std::uint8_t { PT, GSTR };

struct AudioFormat {
    // Values before any item is read: what a header that names nothing describes.
    std::int32_t Channels = 1;
    std::int32_t BitsPerSample = 16;
    std::int32_t SampleRate = 22050;
    std::int32_t Revision = 0;
    std::int32_t Codec = kCodecEAXA;
    std::int32_t SampleCount = 0;
    HeaderMarker Marker = HeaderMarker::PT;

    bool BigEndianStream() const noexcept { return Marker == HeaderMarker::GSTR; }
};

} // namespace ea

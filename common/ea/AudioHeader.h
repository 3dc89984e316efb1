// The tagged audio header at the start of an SCHl payload: a marker ("PT\0\0", or "GSTR" and four
// more bytes), then items of tag, length and big-endian value, 0xFC-0xFE markers standing alone,
// and 0xFF at the end. Read into an AudioFormat and written from one.
#pragma once

#include "ea/AudioFormat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ea {

// Reads the header behind the payload's marker over `base`: each item the header holds replaces
// its field, the others keep base's values. The items end at the 0xFF end byte or where the
// payload or an item runs out, whichever comes first. Without a marker nothing is read: nullopt.
std::optional<AudioFormat> LoadAudioHeader(std::span<const std::uint8_t> payload, const AudioFormat& base = {});

// The value of an item as the header holds it: the last four of its bytes, big-endian.
struct AudioHeaderItem {
    std::uint8_t Tag = 0;
    std::uint32_t Value = 0;
    int Bytes = 0; // value bytes; beyond four the leading ones are 0
};

// The items that describe a format: revision, sample count, codec, channels and sample rate,
// each value in the fewest bytes that hold it.
std::vector<AudioHeaderItem> AudioHeaderItems(const AudioFormat& format);

// The marker (GSTR followed by 01 00 00 00), a 0xFD marker byte, the items, the 0xFF end byte.
std::vector<std::uint8_t> StoreAudioHeader(HeaderMarker marker, std::span<const AudioHeaderItem> items);
std::vector<std::uint8_t> StoreAudioHeader(const AudioFormat& format);

} // namespace ea

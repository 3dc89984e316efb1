// Test support: EA codec-23 frames built in code, field by field.
#pragma once

#include "support/BitWriter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace eatest {

// One channel's side information; part2_3_length follows from `data`.
struct SideFields {
    std::uint32_t bigValues = 0;
    std::uint32_t globalGain = 0;
    std::uint32_t scalefacCompress = 0;
    bool windowSwitching = false;
    std::uint32_t blockType = 0;
    bool mixedBlock = false;
    std::array<std::uint32_t, 3> tableSelect{};
    std::array<std::uint32_t, 3> subblockGain{};
    std::uint32_t region0Count = 0;
    std::uint32_t region1Count = 0;
    bool preflag = false;
    bool scalefacScale = false;
    bool count1TableB = false;
};

struct ChannelPart {
    SideFields side;
    BitWriter data; // scale factors and Huffman data: the channel's part2_3 bits
};

// Writes the side information bits of one channel, 59 for MPEG-1 and 63 for MPEG-2/2.5 (a 9-bit
// scalefac_compress, no preflag); part23 is its part2_3_length.
void WriteSideFields(BitWriter& out, const SideFields& side, std::uint32_t part23, bool lsf = false);

// Lead byte, header byte, granule bit, scfsi (MPEG-1 granule 1), side information (the layout
// of the header byte's version), each channel's data, padding to a byte.
std::vector<std::uint8_t> BuildFrame(std::uint8_t headerByte, int gr, const std::vector<ChannelPart>& channels,
                                     std::array<std::uint32_t, 2> scfsi = {});

// A frame whose granule is all zero side information: silence.
std::vector<std::uint8_t> SilentFrame(int channels, int gr);

// The scale factors of one partition: `count` values of `slen` bits each.
struct ScalePartition {
    int count = 0;
    unsigned slen = 0;
};

// A channel of `pairs` table-1 big-value pairs, the first `loud` of them not zero, after the
// scale factors of `partitions`: factor n of a partition of s bits holds (n + seed) mod (2^s - 1),
// so that none is the largest value of its width (an illegal intensity position at the lower
// rates). `side` gives the other fields; big_values and the table numbers are set here.
ChannelPart PatternChannel(SideFields side, const std::vector<ScalePartition>& partitions, int pairs, int loud,
                           unsigned seed = 0);

enum class BlockKind { Long, Short, Mixed };

// Channel ch of a frame under `headerByte`, built by PatternChannel with the scale factor widths
// of a fixed scalefac_compress: MPEG-1 9 (slen 2/2); MPEG-2/2.5 218 (slen 2, 3, 2, 2, partition
// table 0), or for the right channel of intensity stereo 436 + intensityScale (slen 2, 1, 2, 0,
// table 4). Short blocks have subblock gains 0, 1, 2.
ChannelPart PatternChannelFor(std::uint8_t headerByte, int ch, BlockKind kind, int loud, unsigned intensityScale = 1);

// Appends a PCM block: marker, offset, count, then the samples (channels interleaved).
void AppendPcmBlock(std::vector<std::uint8_t>& frame, std::int16_t offset, std::int16_t count,
                    const std::vector<std::int16_t>& samples);

using Frames = std::vector<std::vector<std::uint8_t>>;

// A silent granule whose output a PCM block replaces whole, so that every output sample tells
// where it came from: left sample k is base + k, right -(base + k).
std::vector<std::uint8_t> StampedFrame(int channels, int gr, int base);

// Stamped frames for granules first .. first + count - 1 of a stream (base 576 x granule).
Frames Stamped(int channels, int first, int count);

// from, from + 1, ... as 16-bit samples.
std::vector<std::int16_t> Ramp(int from, std::size_t count);

inline constexpr std::uint8_t kStereoHeader = 0xC0;     // MPEG-1, 44.1 kHz, stereo
inline constexpr std::uint8_t kMonoHeader = 0xCC;       // MPEG-1, 44.1 kHz, single channel

} // namespace eatest

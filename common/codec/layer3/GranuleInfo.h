// The records that the stages of one granule share: the EA frame's header byte, the side
// information of each channel and the channels' scale factors.
#pragma once

#include <array>
#include <cstdint>

namespace layer3 {

inline constexpr int kGranuleLines = 576;
inline constexpr int kSubbands = 32;
inline constexpr int kSubbandLines = 18;

// Fields of the EA frame's header byte.
struct FrameHeader {
    std::uint8_t VersionIndex = 3;     // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5, 1 reserved
    std::uint8_t SampleRateIndex = 0;  // 3 reserved
    bool Lsf = false;                  // not MPEG-1
    bool Mpeg1Scalefactors = true;     // version index odd
    std::uint8_t BandRow = 3;          // row of kBandTable
    std::uint8_t ChannelMode = 0;      // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    std::uint8_t ModeExtension = 0;    // bit 0 intensity stereo, bit 1 middle/side
    std::uint8_t FrameChannels = 2;

    bool Reserved() const noexcept { return VersionIndex == 1 || SampleRateIndex == 3; }
    bool IntensityStereo() const noexcept { return ChannelMode == 1 && (ModeExtension & 1u) != 0; }
    // Version and sample-rate index together: equal keys, equal sample rates.
    std::uint8_t SampleRateKey() const noexcept { return static_cast<std::uint8_t>(VersionIndex << 2 | SampleRateIndex); }
};

// Side information of one channel in one granule (ISO/IEC 11172-3 names in comments).
struct ChannelSideInfo {
    std::uint16_t Part23Length = 0;      // part2_3_length
    std::uint16_t BigValues = 0;         // big_values
    std::uint16_t ScalefacCompress = 0;  // scalefac_compress
    std::uint8_t GlobalGain = 0;         // global_gain
    std::uint8_t WindowSwitching = 0;    // window_switching_flag
    std::uint8_t BlockType = 0;          // block_type: 0 normal, 1 start, 2 short, 3 stop
    std::uint8_t MixedBlock = 0;         // mixed_block_flag
    std::uint8_t Region0Count = 0;       // region0_count
    std::uint8_t Region1Count = 0;       // region1_count
    std::array<std::uint8_t, 3> TableSelect{};   // table_select per region
    std::uint8_t Count1TableSelect = 0;  // count1table_select
    std::array<std::uint8_t, 3> SubblockGain{};  // subblock_gain per short window
    std::uint8_t Preflag = 0;            // preflag
    std::uint32_t ScalefacScale = 0;     // scalefac_scale

    bool IsShort() const noexcept { return WindowSwitching != 0 && BlockType == 2; }
    bool IsMixedShort() const noexcept { return IsShort() && MixedBlock != 0; }
};

// scfsi: per channel, whether granule 1 reuses each of the four long-band groups of granule 0.
using ScfsiFlags = std::array<std::uint8_t, 4>;

// What one granule's side information holds for all its channels.
struct GranuleSideInfo {
    std::array<ScfsiFlags, 2> Scfsi{};
    std::array<ChannelSideInfo, 2> Channel{};
};

struct ChannelScaleFactors {
    std::array<std::int16_t, 23> LongScale{};                  // long bands 0..22 (21, 22 always 0)
    std::array<std::array<std::int16_t, 13>, 3> ShortScale{};  // [window][short band], band 12 always 0

    // MPEG-2/2.5 intensity stereo, right channel: the illegal position of each band (the
    // largest value its scale factor's bit count can hold) and intensity_scale.
    std::array<std::uint8_t, 22> LongIllegal{};
    std::array<std::uint8_t, 13> ShortIllegal{};
    std::uint8_t IntensityScale = 0;
};

} // namespace layer3

// EA's frame layout for codec 23: a lead byte, one Layer III granule opened by a header byte
// of EA's own, and an optional block of plain PCM samples that overwrites part of the
// granule's output.
#pragma once

#include "GranuleInfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace layer3 {

inline constexpr std::uint8_t kPcmBlockMarker = 0xEE;

FrameHeader DecodeHeaderByte(std::uint8_t h) noexcept;

struct PcmBlock {
    std::int32_t Offset = 0;              // the block starts at granule position 576 - Offset
    std::int32_t Count = 0;               // sample frames; 0 or less stores nothing
    std::span<const std::uint8_t> Samples; // Count x channels big-endian 16-bit samples
};

struct FrameLayout {
    std::size_t Bytes = 0;        // the whole frame: lead byte, granule, PCM block
    std::size_t GranuleBytes = 0; // from the header byte to the granule's byte-aligned end
    std::optional<PcmBlock> Pcm;
};

// Where the frame at the start of `input` ends, given the bits of its granule (header byte,
// index, side information and part2_3 data); nothing when it does not fit in `input`.
std::optional<FrameLayout> LayOutFrame(std::span<const std::uint8_t> input, std::size_t granuleBits,
                                       int channels) noexcept;

// Writes the block's samples over the granule's output; positions outside it are skipped.
void ApplyPcmBlock(const PcmBlock& block, int channels,
                   std::array<std::array<float, kGranuleLines>, 2>& granulePcm) noexcept;

} // namespace layer3

// The codec-23 decoder: Layer III granules of MPEG-1, MPEG-2 and MPEG 2.5 in EA's frame layout,
// one decoder per stream. SetInput hands it one chunk's frames; Decode delivers the chunk's samples as floats
// at a full scale of 32768, after dropping the 1105 samples of the filterbanks' start-up.
#pragma once

#include "BitReader.h"
#include "GranuleInfo.h"
#include "Layer3Error.h"
#include "Synthesis.h"

#include <array>
#include <cstdint>
#include <span>

namespace layer3 {

inline constexpr std::int32_t kStartDelay = 1105;

class Layer3Decoder {
public:
    // Clears the filterbanks' memories. Returns the decoder.
    Layer3Decoder& Init() noexcept;

    // Forgets any input; the next granule starts the stream (start delay included).
    void Reset() noexcept;

    // Hands over one chunk's frames and the number of samples per channel that it yields
    // (negative: no limit). Anything but Accepted leaves the decoder as it was.
    InputStatus SetInput(std::span<const std::uint8_t> frames, std::int32_t sampleCount) noexcept;

    // Writes up to maxSamples samples per channel into out[0] and, when it is not empty,
    // out[1] (one-channel frames give both the same samples). Returns how many; 0 once the
    // chunk's samples are delivered or its frames are used up. A frame it cannot decode ends the
    // chunk's input.
    std::int32_t Decode(std::array<std::span<float>, 2> out, std::int32_t maxSamples);

private:
    bool DecodeNextFrame();
    bool StopInput() noexcept;
    void DecodeGranule(int gr);
    void SynthesizeChannel(int ch, int gr);
    std::span<float, kGranuleLines> Lines(int ch) noexcept;
    std::span<float, kGranuleLines> FreeBuffer() noexcept;
    void TakeFreeBuffer(int ch) noexcept;

    // Input and delivery
    std::span<const std::uint8_t> Input;  // FramePtr and ByteBudget: the chunk's frames not yet read
    std::int32_t SampleBudget = 0;         // samples per channel still to deliver; negative: no limit
    std::int32_t PendingSamples = 0;       // decoded and not yet delivered
    std::int32_t ReadPos = 0;              // next sample of GranulePcm to deliver
    std::int32_t SkipSamples = 0;          // start-up samples still to drop
    bool FirstGranule = true;
    std::uint8_t StreamRate = 0;           // FrameHeader::SampleRateKey of the stream's first granule
    int PendingChannels = 1;
    std::array<std::array<float, kGranuleLines>, 2> GranulePcm{};
    std::size_t GranuleBytes = 0;

    FrameHeader Header;
    BitReader Bits;
    std::array<std::array<ChannelSideInfo, 2>, 2> SideInfo{}; // [ch][gr]
    std::array<ScfsiFlags, 2> Scfsi{};
    std::array<ChannelScaleFactors, 2> ScaleFactors{};

    // Two channels' spectra and a spare; reordering and the IMDCT write into the free one and
    // the roles are exchanged instead of copying back.
    std::array<std::array<float, kGranuleLines>, 3> SpectrumBuffers{};
    std::array<std::uint8_t, 2> DataBuffer{0, 1};

    std::array<std::array<float, kGranuleLines>, 2> Overlap{};
    std::array<SynthState, 2> Synth{};
};

} // namespace layer3

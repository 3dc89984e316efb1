// The decoder's driver: takes EA frames one at a time, decodes each granule through the stages
// in order and delivers the samples across Decode calls and chunks.
#include "Layer3Decoder.h"

#include "EaFrame.h"
#include "Huffman.h"
#include "Imdct.h"
#include "SideInfo.h"
#include "Stereo.h"

#include <algorithm>

namespace layer3 {

Layer3Decoder& Layer3Decoder::Init() noexcept
{
    for (auto& overlap : Overlap)
        overlap.fill(0.0f);
    for (auto& synth : Synth)
        synth = SynthState{};
    return *this;
}

void Layer3Decoder::Reset() noexcept
{
    Input = {};
    SampleBudget = 0;
    PendingSamples = 0;
    FirstGranule = true;
}

InputStatus Layer3Decoder::SetInput(std::span<const std::uint8_t> frames, std::int32_t sampleCount) noexcept
{
    if (SampleBudget > 0 && !Input.empty())
        return InputStatus::StillRunning;
    if (frames.size() < 10)
        return InputStatus::TooShort;
    Input = frames;
    PendingSamples = 0;
    SampleBudget = sampleCount;
    return InputStatus::Accepted;
}

std::int32_t Layer3Decoder::Decode(std::array<std::span<float>, 2> out, std::int32_t maxSamples)
{
    if (SampleBudget == 0)
        return 0;
    std::int64_t max = maxSamples;
    if (SampleBudget > 0)
        max = std::min<std::int64_t>(max, SampleBudget);
    max = std::min<std::int64_t>(max, static_cast<std::int64_t>(out[0].size()));
    if (!out[1].empty())
        max = std::min<std::int64_t>(max, static_cast<std::int64_t>(out[1].size()));

    std::int32_t delivered = 0;
    while (max > 0) {
        if (PendingSamples == 0 && !DecodeNextFrame())
            break;
        if (SkipSamples > 0) {
            const std::int32_t skip = std::min(SkipSamples, PendingSamples);
            SkipSamples -= skip;
            PendingSamples -= skip;
            ReadPos += skip;
            continue;
        }
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(PendingSamples, max));
        const auto from = GranulePcm[0].begin() + ReadPos;
        std::copy(from, from + n, out[0].begin() + delivered);
        if (!out[1].empty()) {
            const auto& second = GranulePcm[PendingChannels == 2 ? 1 : 0];
            std::copy(second.begin() + ReadPos, second.begin() + ReadPos + n, out[1].begin() + delivered);
        }
        ReadPos += n;
        PendingSamples -= n;
        if (SampleBudget > 0)
            SampleBudget -= n;
        delivered += n;
        max -= n;
    }
    return delivered;
}

bool Layer3Decoder::StopInput() noexcept
{
    Input = {};
    return false;
}

// Decodes the frame at the start of the input into GranulePcm. A frame with a reserved field,
// one whose sample rate differs from the stream's, or one that does not fit in the input ends
// the chunk's input, before it changes anything.
bool Layer3Decoder::DecodeNextFrame()
{
    if (Input.size() < 2)
        return StopInput();
    Bits.StartBits(Input.subspan(1));
    const FrameHeader header = DecodeHeaderByte(static_cast<std::uint8_t>(Bits.GetBits(8)));
    // A sample rate other than the stream's first one means a damaged stream.
    if (header.Reserved() || (!FirstGranule && header.SampleRateKey() != StreamRate))
        return StopInput();

    // MPEG-2/2.5 granules fill the records of granule 0 whatever their index bit says.
    const int indexBit = static_cast<int>(Bits.GetBits(1));
    const int gr = header.Lsf ? 0 : indexBit;
    GranuleSideInfo side;
    const bool sized = header.Lsf ? ReadLsfSideInfo(Bits, header.FrameChannels, header.IntensityStereo(), side)
                                  : ReadSideInfo(Bits, header.FrameChannels, gr, side);
    if (!sized || Bits.Overrun())
        return StopInput();
    const std::size_t sideInfoEnd = Bits.BitPosition();
    std::size_t granuleBits = sideInfoEnd;
    for (int ch = 0; ch < header.FrameChannels; ++ch)
        granuleBits += side.Channel[static_cast<std::size_t>(ch)].Part23Length;
    const auto layout = LayOutFrame(Input, granuleBits, header.FrameChannels);
    if (!layout)
        return StopInput();

    if (FirstGranule) {
        for (auto& synth : Synth)
            synth.Position = 1;
        SkipSamples = kStartDelay;
        FirstGranule = false;
        StreamRate = header.SampleRateKey();
    } else if (header.FrameChannels != Header.FrameChannels) {
        // A change between one and two channels restarts the synthesis filterbank, as the
        // decoders in common use do; the IMDCT overlap carries on.
        for (auto& synth : Synth)
            synth.History.fill(0.0f);
    }
    Header = header;
    for (std::size_t ch = 0; ch < 2; ++ch) {
        SideInfo[ch][static_cast<std::size_t>(gr)] = side.Channel[ch];
        Scfsi[ch] = side.Scfsi[ch];
    }
    Bits.StartBits(Input.subspan(1, layout->GranuleBytes));
    Bits.SeekBits(sideInfoEnd);
    DecodeGranule(gr);
    if (layout->Pcm)
        ApplyPcmBlock(*layout->Pcm, header.FrameChannels, GranulePcm);

    GranuleBytes = layout->GranuleBytes;
    Input = Input.subspan(layout->Bytes);
    PendingSamples = kGranuleLines;
    ReadPos = 0;
    PendingChannels = header.FrameChannels;
    return true;
}

void Layer3Decoder::DecodeGranule(int gr)
{
    const int channels = Header.FrameChannels;
    const auto g = static_cast<std::size_t>(gr);
    for (int ch = 0; ch < channels; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const ChannelSideInfo& side = SideInfo[c][g];
        const std::size_t part2Start = Bits.BitPosition();
        if (Header.Lsf)
            ReadLsfScaleFactors(Bits, side, ch == 1 && Header.IntensityStereo(), ScaleFactors[c]);
        else
            ReadScaleFactors(Bits, side, Scfsi[c], gr, ScaleFactors[c]);
        DecodeSpectrum(Bits, side, Header.BandRow, part2Start + side.Part23Length, Lines(ch));
        Requantize(side, ScaleFactors[c], Header.BandRow, Lines(ch));
    }
    if (channels == 2)
        StereoProcess(Header, SideInfo[1][g], ScaleFactors[1], Lines(0), Lines(1));
    for (int ch = 0; ch < channels; ++ch)
        SynthesizeChannel(ch, gr);
}

// Reordering, alias reduction, IMDCT and synthesis of one channel into GranulePcm.
void Layer3Decoder::SynthesizeChannel(int ch, int gr)
{
    const auto c = static_cast<std::size_t>(ch);
    const ChannelSideInfo& side = SideInfo[c][static_cast<std::size_t>(gr)];
    if (side.IsShort()) {
        ReorderShort(side, Header.BandRow, Lines(ch), FreeBuffer());
        TakeFreeBuffer(ch);
    }
    AntiAlias(side, Lines(ch));
    const auto slots = FreeBuffer();
    Imdct(side, Lines(ch), Overlap[c], slots);
    SynthesizeGranule(Synth[c], slots, GranulePcm[c]);
}

std::span<float, kGranuleLines> Layer3Decoder::Lines(int ch) noexcept
{
    return SpectrumBuffers[DataBuffer[static_cast<std::size_t>(ch)]];
}

std::span<float, kGranuleLines> Layer3Decoder::FreeBuffer() noexcept
{
    return SpectrumBuffers[static_cast<std::size_t>(3 - DataBuffer[0] - DataBuffer[1])];
}

void Layer3Decoder::TakeFreeBuffer(int ch) noexcept
{
    auto& mine = DataBuffer[static_cast<std::size_t>(ch)];
    mine = static_cast<std::uint8_t>(3 - DataBuffer[0] - DataBuffer[1]);
}

} // namespace layer3

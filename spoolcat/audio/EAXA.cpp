// EA-XA decoder. Payload: N, one offset per channel (both in the stream's byte order), 4 unread
// bytes below revision 2, then each channel's frames at its offset.
#include "audio/EAXA.h"

#include "audio/AudioHeader.h"
#include "driver/AVISaver.h"

#include <algorithm>
#include <array>
#include <limits>

namespace spoolcat {

namespace {

constexpr int kFrameSamples = 28;
constexpr std::size_t kAdpcmFrameBytes = 15;
constexpr std::size_t kPcmFrameBytes = 61;
constexpr std::uint8_t kPcmEscape = 0xEE;

struct XACoefficients {
    std::int32_t K1;
    std::int32_t K2;
};

// Predictor pairs, applied to the last sample and the one before; rows 4-15 read as row 0.
inline constexpr std::array<XACoefficients, 4> XACoefTable{{{0, 0}, {240, 0}, {460, -208}, {392, -220}}};

using FrameSamples = std::array<std::int16_t, kFrameSamples>;

std::int16_t LoadBE16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>((p[0] << 8) | p[1]);
}

std::int16_t DecodeNibble(std::uint32_t code, int shift, XACoefficients k, XAHistorySlot& h)
{
    const std::int32_t t = static_cast<std::int32_t>(code << 28) >> (shift + 8);
    const std::int32_t v = (h.History1 * k.K1 + h.History2 * k.K2 + t) >> 8;
    const auto sample = static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
    h.History2 = h.History1;
    h.History1 = sample;
    return sample;
}

void DecodeAdpcmFrame(const std::uint8_t* frame, XAHistorySlot& h, FrameSamples& out)
{
    const int predictor = frame[0] >> 4;
    const int shift = frame[0] & 0x0F;
    const XACoefficients k = predictor < 4 ? XACoefTable[static_cast<std::size_t>(predictor)] : XACoefTable[0];
    for (int i = 0; i < kFrameSamples / 2; ++i) {
        const std::uint8_t codes = frame[1 + i];
        out[static_cast<std::size_t>(2 * i)] = DecodeNibble(codes >> 4, shift, k, h);
        out[static_cast<std::size_t>(2 * i + 1)] = DecodeNibble(codes & 0x0Fu, shift, k, h);
    }
}

void DecodePcmFrame(const std::uint8_t* frame, XAHistorySlot& h, FrameSamples& out)
{
    h.History1 = LoadBE16(frame + 1);
    h.History2 = LoadBE16(frame + 3);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = LoadBE16(frame + 5 + 2 * i);
}

// Decodes the frame at the cursor and moves past it; false when it does not lie in the payload.
bool DecodeFrame(std::span<const std::uint8_t> payload, std::uint64_t& cursor, XAHistorySlot& h, FrameSamples& out)
{
    if (cursor >= payload.size())
        return false;
    const bool pcm = payload[cursor] == kPcmEscape;
    const std::size_t bytes = pcm ? kPcmFrameBytes : kAdpcmFrameBytes;
    if (payload.size() - cursor < bytes)
        return false;
    const std::uint8_t* frame = payload.data() + cursor;
    if (pcm)
        DecodePcmFrame(frame, h, out);
    else
        DecodeAdpcmFrame(frame, h, out);
    cursor += bytes;
    return true;
}

struct ChunkLayout {
    std::uint32_t Samples = 0;   // N, per channel
    std::size_t DataStart = 0;   // where the offsets count from
    bool Valid = false;
};

ChunkLayout ReadLayout(const TAVISaver& s, std::span<const std::uint8_t> payload, std::size_t channels)
{
    ChunkLayout layout;
    layout.DataStart = 4 + 4 * channels + (s.Revision < 2 ? 4u : 0u);
    if (payload.size() < layout.DataStart)
        return layout;
    layout.Samples = StreamValue(s, ea::LoadLE32(payload.data()));
    // Every channel needs at least one 15-byte frame per 28 samples inside the payload.
    const std::uint64_t frames = (std::uint64_t{layout.Samples} + kFrameSamples - 1) / kFrameSamples;
    const std::uint64_t pcmBytes = std::uint64_t{layout.Samples} * 2 * channels;
    layout.Valid = frames <= (payload.size() - layout.DataStart) / kAdpcmFrameBytes &&
                   pcmBytes <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    return layout;
}

void DecodeChannel(std::span<const std::uint8_t> payload, std::uint64_t cursor, XAHistorySlot& h,
                   std::span<std::int16_t> pcm, std::size_t channel, std::size_t channels)
{
    const std::size_t samples = pcm.size() / channels;
    FrameSamples frame{};
    for (std::size_t i = 0; i < samples; i += kFrameSamples) {
        if (!DecodeFrame(payload, cursor, h, frame))
            return; // outside the payload: the rest stays silent
        const std::size_t take = std::min<std::size_t>(kFrameSamples, samples - i);
        for (std::size_t j = 0; j < take; ++j)
            pcm[(i + j) * channels + channel] = frame[j];
    }
}

} // namespace

void DecodeEAXA(TAVISaver& s, std::span<const std::uint8_t> payload)
{
    s.PcmBuffer.clear();
    s.PcmSize = 0;
    if (s.Channels < 1 || s.Channels > kXAMaxChannels)
        return;
    const auto channels = static_cast<std::size_t>(s.Channels);
    const ChunkLayout layout = ReadLayout(s, payload, channels);
    if (!layout.Valid)
        return;
    s.PcmBuffer.resize(std::size_t{layout.Samples} * channels);
    s.PcmSize = static_cast<std::int32_t>(s.PcmBuffer.size() * sizeof(std::int16_t));
    for (std::size_t c = 0; c < channels; ++c) {
        const std::uint32_t offset = StreamValue(s, ea::LoadLE32(payload.data() + 4 + 4 * c));
        DecodeChannel(payload, std::uint64_t{layout.DataStart} + offset, s.XAHistory[c], s.PcmBuffer, c, channels);
    }
}

} // namespace spoolcat

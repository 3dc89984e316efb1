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

using eaxa::Coefficients;
using eaxa::DecodeNibble;
using eaxa::kAdpcmFrameBytes;
using eaxa::kFrameSamples;
using eaxa::kPcmEscape;
using eaxa::kPcmFrameBytes;
using eaxa::XACoefficients;

using FrameSamples = std::array<std::int16_t, kFrameSamples>;

std::int16_t LoadBE16(const std::uint8_t* p)
{
    return static_cast<std::int16_t>((p[0] << 8) | p[1]);
}

// Decodes one ADPCM frame of each of C channels side by side: the channels' predictor chains do
// not depend on one another, so the processor works on them at the same time.
template <std::size_t C>
void DecodeAdpcmFrames(const std::array<const std::uint8_t*, C>& frame, std::span<XAHistorySlot> history,
                       std::array<FrameSamples, C>& out)
{
    std::array<XACoefficients, C> k{};
    std::array<int, C> shift{};
    std::array<std::int32_t, C> h1{};
    std::array<std::int32_t, C> h2{};
    for (std::size_t c = 0; c < C; ++c) {
        k[c] = Coefficients(frame[c][0]);
        shift[c] = frame[c][0] & 0x0F;
        h1[c] = history[c].History1;
        h2[c] = history[c].History2;
    }
    for (std::size_t i = 0; i < kFrameSamples / 2; ++i) {
        for (std::size_t c = 0; c < C; ++c) {
            const std::uint8_t codes = frame[c][1 + i];
            out[c][2 * i] = static_cast<std::int16_t>(DecodeNibble(codes >> 4, shift[c], k[c], h1[c], h2[c]));
            out[c][2 * i + 1] = static_cast<std::int16_t>(DecodeNibble(codes & 0x0Fu, shift[c], k[c], h1[c], h2[c]));
        }
    }
    for (std::size_t c = 0; c < C; ++c)
        history[c] = {static_cast<std::int16_t>(h1[c]), static_cast<std::int16_t>(h2[c])};
}

void DecodeAdpcmFrame(const std::uint8_t* frame, XAHistorySlot& h, FrameSamples& out)
{
    std::array<FrameSamples, 1> one{};
    DecodeAdpcmFrames<1>({frame}, std::span(&h, 1), one);
    out = one[0];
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

// Decodes the C channels frame by frame in step, starting at their cursors, and interleaves the
// samples into pcm. A channel whose next frame does not lie in the payload stays silent from there.
template <std::size_t C>
void DecodeChannels(std::span<const std::uint8_t> payload, std::array<std::uint64_t, C> cursor,
                    std::span<XAHistorySlot> history, std::span<std::int16_t> pcm)
{
    const std::size_t samples = pcm.size() / C;
    std::array<FrameSamples, C> frames{};
    std::array<bool, C> live{};
    live.fill(true);
    for (std::size_t i = 0; i < samples; i += kFrameSamples) {
        bool allAdpcm = true;
        for (std::size_t c = 0; c < C; ++c)
            allAdpcm = allAdpcm && live[c] && cursor[c] < payload.size() &&
                       payload.size() - cursor[c] >= kAdpcmFrameBytes && payload[cursor[c]] != kPcmEscape;
        if (allAdpcm) {
            std::array<const std::uint8_t*, C> frame{};
            for (std::size_t c = 0; c < C; ++c) {
                frame[c] = payload.data() + cursor[c];
                cursor[c] += kAdpcmFrameBytes;
            }
            DecodeAdpcmFrames<C>(frame, history, frames);
        } else {
            for (std::size_t c = 0; c < C; ++c) {
                if (live[c] && !DecodeFrame(payload, cursor[c], history[c], frames[c])) {
                    live[c] = false;
                    frames[c].fill(0);
                }
            }
        }
        const std::size_t take = std::min<std::size_t>(kFrameSamples, samples - i);
        std::int16_t* out = pcm.data() + i * C;
        for (std::size_t j = 0; j < take; ++j)
            for (std::size_t c = 0; c < C; ++c)
                out[j * C + c] = frames[c][j];
    }
}

template <std::size_t C>
void DecodeAllChannels(const TAVISaver& s, std::span<const std::uint8_t> payload, std::size_t dataStart,
                       std::span<XAHistorySlot> history, std::span<std::int16_t> pcm)
{
    std::array<std::uint64_t, C> cursor{};
    for (std::size_t c = 0; c < C; ++c)
        cursor[c] = std::uint64_t{dataStart} + StreamValue(s, ea::LoadLE32(payload.data() + 4 + 4 * c));
    DecodeChannels<C>(payload, cursor, history, pcm);
}

} // namespace

void DecodeEAXA(TAVISaver& s, std::span<const std::uint8_t> payload)
{
    s.PcmSize = 0;
    const auto channels = static_cast<std::size_t>(s.Channels);
    const ChunkLayout layout =
        s.Channels >= 1 && s.Channels <= kXAMaxChannels ? ReadLayout(s, payload, channels) : ChunkLayout{};
    if (!layout.Valid) {
        s.PcmBuffer.clear();
        return;
    }
    // Every sample is written below, so the buffer keeps its old contents where it does not grow.
    s.PcmBuffer.resize(std::size_t{layout.Samples} * channels);
    s.PcmSize = static_cast<std::int32_t>(s.PcmBuffer.size() * sizeof(std::int16_t));
    const std::span<XAHistorySlot> history(s.XAHistory);
    switch (channels) {
    case 1: DecodeAllChannels<1>(s, payload, layout.DataStart, history, s.PcmBuffer); break;
    case 2: DecodeAllChannels<2>(s, payload, layout.DataStart, history, s.PcmBuffer); break;
    case 3: DecodeAllChannels<3>(s, payload, layout.DataStart, history, s.PcmBuffer); break;
    case 4: DecodeAllChannels<4>(s, payload, layout.DataStart, history, s.PcmBuffer); break;
    case 5: DecodeAllChannels<5>(s, payload, layout.DataStart, history, s.PcmBuffer); break;
    default: DecodeAllChannels<6>(s, payload, layout.DataStart, history, s.PcmBuffer); break;
    }
}

} // namespace spoolcat

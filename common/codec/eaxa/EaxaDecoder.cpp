// EA-XA decoder. Channels are decoded frame by frame in step, so that while every channel's next
// frame is an ADPCM frame their independent predictor chains run side by side.
#include "codec/eaxa/EaxaDecoder.h"

#include "ea/ByteOrder.h"

#include <algorithm>
#include <array>
#include <limits>

namespace eaxa {

namespace {

using FrameSamples = std::array<std::int16_t, kFrameSamples>;

std::int16_t LoadSample(const std::uint8_t* p) { return static_cast<std::int16_t>(ea::LoadBE16(p)); }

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

// A plain frame: the new history from its head, then 28 samples as they stand.
void DecodePcmFrame(const std::uint8_t* frame, XAHistorySlot& h, FrameSamples& out)
{
    h.History1 = LoadSample(frame + 1);
    h.History2 = LoadSample(frame + 3);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = LoadSample(frame + 5 + 2 * i);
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

std::uint32_t StreamValue(const ChunkFormat& f, const std::uint8_t* p)
{
    return f.BigEndian ? ea::LoadBE32(p) : ea::LoadLE32(p);
}

struct ChunkLayout {
    std::uint32_t Samples = 0;   // N, per channel
    std::size_t DataStart = 0;   // where the offsets count from
    DecodeStatus Status = DecodeStatus::Decoded;
};

ChunkLayout ReadLayout(const ChunkFormat& f, std::span<const std::uint8_t> payload, std::size_t channels)
{
    ChunkLayout layout;
    layout.DataStart = 4 + 4 * channels + (f.Revision < 2 ? 4u : 0u);
    if (payload.size() < layout.DataStart) {
        layout.Status = DecodeStatus::PayloadTooShort;
        return layout;
    }
    layout.Samples = StreamValue(f, payload.data());
    // Every channel needs at least one 15-byte frame per 28 samples inside the payload.
    const std::uint64_t frames = (std::uint64_t{layout.Samples} + kFrameSamples - 1) / kFrameSamples;
    const std::uint64_t pcmBytes = std::uint64_t{layout.Samples} * 2 * channels;
    if (frames > (payload.size() - layout.DataStart) / kAdpcmFrameBytes ||
        pcmBytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        layout.Status = DecodeStatus::SampleCountTooLarge;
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
void DecodeAllChannels(const ChunkFormat& f, std::span<const std::uint8_t> payload, std::size_t dataStart,
                       std::span<XAHistorySlot> history, std::span<std::int16_t> pcm)
{
    std::array<std::uint64_t, C> cursor{};
    for (std::size_t c = 0; c < C; ++c)
        cursor[c] = std::uint64_t{dataStart} + StreamValue(f, payload.data() + 4 + 4 * c);
    DecodeChannels<C>(payload, cursor, history, pcm);
}

} // namespace

DecodeStatus DecodeChunk(const ChunkFormat& format, std::span<const std::uint8_t> payload,
                         std::span<XAHistorySlot> history, std::vector<std::int16_t>& pcm)
{
    if (format.Channels < 1 || format.Channels > kMaxChannels ||
        static_cast<std::size_t>(format.Channels) > history.size()) {
        pcm.clear();
        return DecodeStatus::BadChannelCount;
    }
    const auto channels = static_cast<std::size_t>(format.Channels);
    const ChunkLayout layout = ReadLayout(format, payload, channels);
    if (layout.Status != DecodeStatus::Decoded) {
        pcm.clear();
        return layout.Status;
    }
    // Every sample is written below, so the buffer keeps its old contents where it does not grow.
    pcm.resize(std::size_t{layout.Samples} * channels);
    switch (channels) {
    case 1: DecodeAllChannels<1>(format, payload, layout.DataStart, history, pcm); break;
    case 2: DecodeAllChannels<2>(format, payload, layout.DataStart, history, pcm); break;
    case 3: DecodeAllChannels<3>(format, payload, layout.DataStart, history, pcm); break;
    case 4: DecodeAllChannels<4>(format, payload, layout.DataStart, history, pcm); break;
    case 5: DecodeAllChannels<5>(format, payload, layout.DataStart, history, pcm); break;
    default: DecodeAllChannels<6>(format, payload, layout.DataStart, history, pcm); break;
    }
    return DecodeStatus::Decoded;
}

std::array<std::int16_t, kFrameSamples> DecodeOneFrame(const std::uint8_t* frame, XAHistorySlot& history) noexcept
{
    FrameSamples out{};
    if (frame[0] == kPcmEscape)
        DecodePcmFrame(frame, history, out);
    else
        DecodeAdpcmFrame(frame, history, out);
    return out;
}

} // namespace eaxa

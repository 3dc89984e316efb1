// EA-XA chunk layout around the frame search.
#include "codec/eaxa/XaEncoder.h"

#include <algorithm>
#include <string>

namespace eaxa {

namespace {

// Writes v as four bytes, the most significant first when bigEndian and the least first otherwise;
// for example 0x00000102 big-endian gives 00 00 01 02.
void AppendWord(std::vector<std::uint8_t>& out, std::uint32_t v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i) {
        const int byte = bigEndian ? 3 - i : i;
        out.push_back(static_cast<std::uint8_t>(v >> (8 * byte)));
    }
}

// Decodes one channel's frames from its starting history into every channels-th sample of out.
void Reconstruct(std::span<const std::uint8_t> frames, XAHistorySlot history, std::span<std::int16_t> out,
                 std::size_t channels, std::size_t samples)
{
    // The offset of the next frame in frames: each frame's size follows from its first byte,
    // kPcmEscape marking a PCM frame, so frames must start at the first frame itself and not at
    // any history bytes before it.
    std::size_t at = 0;
    CodedFrame frame;
    for (std::size_t i = 0; i < samples; i += kFrameSamples) {
        frame.Size = static_cast<std::uint8_t>(frames[at] == kPcmEscape ? kPcmFrameBytes : kAdpcmFrameBytes);
        std::copy_n(frames.begin() + static_cast<std::ptrdiff_t>(at), frame.Size, frame.Bytes.begin());
        at += frame.Size;
        const auto decoded = DecodeFrame(frame, history);
        // The last frame may cover fewer than kFrameSamples wanted samples; only those below
        // samples are written, each at its channel's stride in out.
        for (std::size_t j = 0; j < kFrameSamples && i + j < samples; ++j)
            out[(i + j) * channels] = decoded[j];
    }
}

} // namespace

XaEncoder::XaEncoder(const EncoderSettings& settings) : settings_(settings), search_(settings.Search)
{
    // Both settings are checked here, so a bad stream shape fails on construction rather than
    // during encoding.
    if (settings.Channels < 1 || settings.Channels > kMaxChannels)
        throw EncoderError("EA-XA streams have 1 to " + std::to_string(kMaxChannels) + " channels, not " +
                           std::to_string(settings.Channels));
    if (settings.Revision < 0 || settings.Revision > 3)
        throw EncoderError("EA-XA header revision " + std::to_string(settings.Revision) + " is not 0 to 3");
}

void XaEncoder::EncodeChunk(std::span<const std::int16_t> interleaved, std::vector<std::uint8_t>& payload,
                            std::span<std::int16_t> reconstruction)
{
    const auto channels = static_cast<std::size_t>(settings_.Channels);
    if (interleaved.size() % channels != 0)
        throw EncoderError("EA-XA chunk of " + std::to_string(interleaved.size()) + " samples is not a whole number of " +
                           std::to_string(channels) + "-channel groups");
    const std::size_t samples = interleaved.size() / channels;
    // Caps samples so that samples x channels x 2 stays within 0x7FFFFFFF; with two channels that
    // allows at most 0x7FFFFFFF / 4 samples.
    if (samples > 0x7FFFFFFFu / (channels * 2))
        throw EncoderError("EA-XA chunk of " + std::to_string(samples) + " samples is too long");
    // An empty reconstruction asks for no decoded copy; otherwise it must match the interleaved
    // input exactly.
    if (!reconstruction.empty() && reconstruction.size() != interleaved.size())
        throw EncoderError("EA-XA reconstruction buffer does not match the chunk");

    // channel_ is reused as each channel's de-interleaved samples in turn.
    channel_.resize(samples);
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < samples; ++i)
            channel_[i] = interleaved[i * channels + c];
        frames_[c].clear();
        // Keeps the history this channel enters the chunk with, which the block header below and
        // Reconstruct both use.
        const XAHistorySlot start = history_[c];
        // Below revision 2 each channel's block opens with the history it starts from (the four
        // bytes our decoder passes over; decoders that do not carry history from chunk to chunk
        // restart from them).
        if (settings_.Revision < 2) {
            for (const std::int16_t v : {start.History1, start.History2}) {
                const auto u = static_cast<std::uint16_t>(v);
                frames_[c].push_back(static_cast<std::uint8_t>(settings_.BigEndian ? u >> 8 : u & 0xFF));
                frames_[c].push_back(static_cast<std::uint8_t>(settings_.BigEndian ? u & 0xFF : u >> 8));
            }
        }
        search_.EncodeChannel(channel_, history_[c], frames_[c]);
        // Each channel's frames take an even number of bytes, as in the real movies.
        if (frames_[c].size() % 2 != 0)
            frames_[c].push_back(0);
        if (!reconstruction.empty())
            Reconstruct(std::span(frames_[c]).subspan(settings_.Revision < 2 ? 4 : 0), start, reconstruction.subspan(c), channels, samples);
    }

    const bool bigEndian = settings_.BigEndian;
    payload.clear();
    // The payload is the sample count, then one offset per channel counted from the first
    // channel's block, then the blocks in channel order; blocks of 100 and 102 bytes give offsets
    // 0 and 100.
    AppendWord(payload, static_cast<std::uint32_t>(samples), bigEndian);
    std::uint32_t offset = 0;
    for (std::size_t c = 0; c < channels; ++c) {
        AppendWord(payload, offset, bigEndian);
        offset += static_cast<std::uint32_t>(frames_[c].size());
    }
    for (std::size_t c = 0; c < channels; ++c)
        payload.insert(payload.end(), frames_[c].begin(), frames_[c].end());
}

} // namespace eaxa

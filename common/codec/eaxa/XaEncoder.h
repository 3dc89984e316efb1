// EA-XA encoder (codec 10): turns interleaved 16-bit PCM into SCDl payloads, chunk by chunk, in
// the layout the decoder reads: the sample count and one offset per channel in the stream's byte
// order, then each channel's block: below revision 2 the four bytes of its starting history
// (which the decoder skips), its frames, a zero byte to make the block's length even. It carries each
// channel's history from chunk to chunk as the decoder does.
#pragma once

#include "codec/eaxa/XaFrameSearch.h"
#include "codec/eaxa/XaPredictor.h"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace eaxa {

// Settings the encoder cannot work with (a channel count or revision out of range).
class EncoderError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct EncoderSettings {
    int Channels = 1;           // 1 to kMaxChannels
    int Revision = 3;           // 0 to 3: below 2, four unused bytes follow the offsets
    bool BigEndian = true;      // GSTR stream: count and offsets big-endian; PT: little-endian
    Quality Search = Quality::Best;
};

class XaEncoder {
public:
    // Throws EncoderError for settings out of range.
    explicit XaEncoder(const EncoderSettings& settings);

    const EncoderSettings& Settings() const noexcept { return settings_; }

    // Codes one chunk: interleaved samples, a whole number of groups of Channels samples. The
    // payload (the SCDl chunk without its head) replaces what `payload` held. When
    // `reconstruction` is not empty (it then has the input's size) it receives what a decoder
    // makes of the chunk, interleaved like the input.
    void EncodeChunk(std::span<const std::int16_t> interleaved, std::vector<std::uint8_t>& payload,
                     std::span<std::int16_t> reconstruction = {});

    // Each channel's history as the decoder holds it after the chunks coded so far.
    std::span<const XAHistorySlot> History() const noexcept
    {
        return std::span(history_).first(static_cast<std::size_t>(settings_.Channels));
    }

private:
    EncoderSettings settings_;
    XaFrameSearch search_;
    std::array<XAHistorySlot, kMaxChannels> history_{};
    std::vector<std::int16_t> channel_;
    std::array<std::vector<std::uint8_t>, kMaxChannels> frames_;
};

} // namespace eaxa

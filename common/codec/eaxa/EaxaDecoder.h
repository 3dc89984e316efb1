// EA-XA ADPCM (codec 10) decoding of one SCDl payload: the sample count N and one offset per
// channel (in the stream's byte order), 4 unread bytes below revision 2, then each channel's
// frames at its offset. Gives N interleaved 16-bit samples per channel.
#pragma once

#include "codec/eaxa/XaPredictor.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace eaxa {

// What the stream's header says about the layout of its payloads.
struct ChunkFormat {
    int Channels = 1;
    int Revision = 0;       // below 2: 4 unread bytes follow the channel offsets
    bool BigEndian = false; // N and the offsets big-endian (a GSTR stream); little-endian otherwise
};

enum class DecodeStatus {
    Decoded,
    BadChannelCount,    // no channels, more than kMaxChannels, or more than the history holds
    PayloadTooShort,    // the payload ends inside the count and offsets
    SampleCountTooLarge // more samples than the payload can hold frames for, or PCM past 31 bits
};

// Decodes one payload into pcm (N samples per channel, channel 1 first in each group) and
// carries each channel's predictor history (history[c] for channel c) on to the next chunk.
// A frame that does not lie wholly inside the payload silences its channel from there on. On any
// status but Decoded pcm is left empty and the history untouched.
DecodeStatus DecodeChunk(const ChunkFormat& format, std::span<const std::uint8_t> payload,
                         std::span<XAHistorySlot> history, std::vector<std::int16_t>& pcm);

// Decodes one whole frame (kAdpcmFrameBytes, or kPcmFrameBytes when it starts with kPcmEscape)
// from and into the history, as DecodeChunk does inside a payload. The encoder rebuilds its own
// reconstruction with it, so the two can never disagree.
std::array<std::int16_t, kFrameSamples> DecodeOneFrame(const std::uint8_t* frame, XAHistorySlot& history) noexcept;

} // namespace eaxa

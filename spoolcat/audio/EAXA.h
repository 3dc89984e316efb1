// EA-XA ADPCM (codec 10): per channel, frames of 28 samples, either 4-bit codes with a
// second-order predictor or 28 plain 16-bit samples behind an 0xEE escape.
#pragma once

#include "codec/eaxa/XaPredictor.h"

#include <cstdint>
#include <span>

namespace spoolcat {

class TAVISaver;

// Most channels an EA-XA stream may have: one history slot each.
inline constexpr int kXAMaxChannels = eaxa::kMaxChannels;
using eaxa::XAHistorySlot;

// Decodes one SCDl payload into the state's PcmBuffer/PcmSize. Frames that do not lie wholly
// inside the payload decode as silence; a sample count the payload cannot hold gives no samples.
void DecodeEAXA(TAVISaver& state, std::span<const std::uint8_t> payload);

} // namespace spoolcat

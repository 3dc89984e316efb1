// The sample rates and bit rates of the Layer III streams the encoder makes: MPEG-1 at 32000,
// 44100 and 48000 Hz, MPEG-2 at 16000, 22050 and 24000 Hz, MPEG-2.5 at 8000, 11025 and 12000 Hz,
// each with its bit-rate table, and the bit rate a stream gets when none is asked for.
#pragma once

#include <array>
#include <span>
#include <string>

namespace ea::encode {

// Layer III bit rates in kbit/s by bitrate_index (0 free format), MPEG-1 and MPEG-2/2.5.
inline constexpr std::array<int, 15> kLayer3Rates1{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
inline constexpr std::array<int, 15> kLayer3Rates2{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// Sample rates by version index (0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1) and sample-rate index.
inline constexpr std::array<std::array<int, 3>, 4> kLayer3SampleRates{
    {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}}};
inline constexpr unsigned kVersionMpeg1 = 3;

// One of the nine rates above.
bool IsLayer3SampleRate(int sampleRate) noexcept;
// The bit rates a stream of this sample rate can have, lowest first: 32 to 320 for MPEG-1, 8 to
// 160 for MPEG-2, 8 to 64 for MPEG-2.5 (the table goes on to 160, libmp3lame stops at 64); empty
// for other rates.
std::span<const int> Layer3Bitrates(int sampleRate) noexcept;
// A bit rate of any of them (8 to 320).
bool IsLayer3Bitrate(int kbps) noexcept;
bool IsLayer3Bitrate(int sampleRate, int kbps) noexcept;
// "MPEG-1", "MPEG-2" or "MPEG-2.5" for a Layer III rate.
const char* Layer3VersionName(int sampleRate) noexcept;
// The bit rate (kbit/s) a stream gets when none is asked for: 96 mono and 160 stereo for MPEG-1,
// about 2 bits per sample and channel below (48 and 96 at 22050/24000 Hz, 16 and 32 at 8000 Hz).
int DefaultLayer3Bitrate(int sampleRate, int channels) noexcept;
// "8, 16, ... or 64": the bit rates of a sample rate, for messages.
std::string Layer3BitrateList(int sampleRate);

} // namespace ea::encode

/*
 * Looks up which Layer III version a sample rate belongs to and which bit rates it allows. It does
 * this by finding the rate in the shared sample-rate table and mapping the row's version index to
 * a slice of the bit-rate tables. Every public function goes through VersionOf, so a rate outside
 * the nine gives an empty list, false, "no Layer III", 0 or an empty string.
 */
#include "encode/Layer3Rates.h"

#include <algorithm>

namespace ea::encode {

namespace {

// The bit rates per kind of stream, without free format.
constexpr std::span<const int> kMpeg1Bitrates = std::span(kLayer3Rates1).subspan(1);
constexpr std::span<const int> kMpeg2Bitrates = std::span(kLayer3Rates2).subspan(1);
// libmp3lame codes MPEG-2.5 at 8 to 64 kbit/s and quietly takes 64 for more.
constexpr std::span<const int> kMpeg25Bitrates = std::span(kLayer3Rates2).subspan(1, 8);

struct DefaultBitrate {
    int SampleRate;
    int Mono;
    int Stereo;
};

// Below MPEG-1 about 2 bits per sample and channel, rounded up to the table.
constexpr std::array<DefaultBitrate, 9> kDefaults{{
    {48000, 96, 160}, {44100, 96, 160}, {32000, 96, 160},
    {24000, 48, 96}, {22050, 48, 96}, {16000, 32, 64},
    {12000, 24, 48}, {11025, 24, 48}, {8000, 16, 32},
}};

int VersionOf(int sampleRate) noexcept
{
    // Row 1 is the reserved version filled with zeros; skipping it keeps a sample rate of 0 from
    // matching. For 22050 the search stops at row 2, the MPEG-2 row.
    for (unsigned v = 0; v < kLayer3SampleRates.size(); ++v)
        if (v != 1 && std::ranges::find(kLayer3SampleRates[v], sampleRate) != kLayer3SampleRates[v].end())
            return static_cast<int>(v);
    return -1;
}

} // namespace

bool IsLayer3SampleRate(int sampleRate) noexcept { return VersionOf(sampleRate) >= 0; }

std::span<const int> Layer3Bitrates(int sampleRate) noexcept
{
    switch (VersionOf(sampleRate)) {
    case 3:
        return kMpeg1Bitrates;
    case 2:
        return kMpeg2Bitrates;
    case 0:
        return kMpeg25Bitrates;
    default:
        return {};
    }
}

// Only the MPEG-1 and MPEG-2 lists are searched, since the MPEG-2.5 list is a prefix of the MPEG-2
// one. The answer does not depend on any sample rate.
bool IsLayer3Bitrate(int kbps) noexcept
{
    return std::ranges::find(kMpeg1Bitrates, kbps) != kMpeg1Bitrates.end() ||
           std::ranges::find(kMpeg2Bitrates, kbps) != kMpeg2Bitrates.end();
}

bool IsLayer3Bitrate(int sampleRate, int kbps) noexcept
{
    const auto rates = Layer3Bitrates(sampleRate);
    return std::ranges::find(rates, kbps) != rates.end();
}

const char* Layer3VersionName(int sampleRate) noexcept
{
    switch (VersionOf(sampleRate)) {
    case 3:
        return "MPEG-1";
    case 2:
        return "MPEG-2";
    case 0:
        return "MPEG-2.5";
    default:
        return "no Layer III";
    }
}

int DefaultLayer3Bitrate(int sampleRate, int channels) noexcept
{
    for (const DefaultBitrate& d : kDefaults)
        if (d.SampleRate == sampleRate)
            return channels == 1 ? d.Mono : d.Stereo;
    return 0;
}

std::string Layer3BitrateList(int sampleRate)
{
    const auto rates = Layer3Bitrates(sampleRate);
    std::string list;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        // At 8000 Hz this gives "8, 16, 24, 32, 40, 48, 56 or 64": commas between, "or" before the
        // last, and no separator for a single rate.
        if (i > 0)
            list += i + 1 == rates.size() ? " or " : ", ";
        list += std::to_string(rates[i]);
    }
    return list;
}

} // namespace ea::encode

// Test support: MP3 files repacked into EA codec-23 frames by the core's repacker, and the EA
// streams and chunks built around such frames.
#include "support/Mp3Repack.h"

#include "encode/Mp3Repacker.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace eatest {
namespace {

void Append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes)
{
    const std::size_t at = out.size();
    out.resize(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

void Store32LE(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Append(out, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                 static_cast<std::uint8_t>(v >> 24)});
}

void Store32BE(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Append(out, {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                 static_cast<std::uint8_t>(v)});
}

} // namespace

Mp3Granules RepackMp3(std::span<const std::uint8_t> mp3)
{
    ea::encode::Mp3Repacker repacker;
    repacker.Push(mp3);
    Mp3Granules result;
    result.channels = repacker.Channels();
    result.sampleRate = repacker.SampleRate();
    while (repacker.Ready() > 0) {
        std::vector<std::uint8_t> frame;
        repacker.Take(1, frame);
        result.frames.push_back(std::move(frame));
    }
    const ea::encode::Mp3RepackCounts& counts = repacker.Counts();
    result.shortBlocks = static_cast<int>(counts.ShortBlocks);
    result.startStopBlocks = static_cast<int>(counts.StartStopBlocks);
    result.middleSide = static_cast<int>(counts.MiddleSide);
    result.framesWithoutMainData = static_cast<int>(counts.FramesWithoutMainData);
    if (result.frames.empty())
        throw std::runtime_error("no Layer III frames");
    return result;
}

std::vector<std::uint8_t> BuildScdlPayload(std::uint32_t n, const std::vector<std::vector<std::uint8_t>>& frames)
{
    std::vector<std::uint8_t> payload(12, 0);
    for (std::size_t i = 0; i < 4; ++i)
        payload[i] = static_cast<std::uint8_t>(n >> (8 * i));
    for (const auto& frame : frames)
        payload.insert(payload.end(), frame.begin(), frame.end());
    return payload;
}

void AppendChunk(std::vector<std::uint8_t>& out, const char* id, std::span<const std::uint8_t> payload)
{
    const auto size = static_cast<std::uint32_t>(8 + payload.size());
    Append(out, {static_cast<std::uint8_t>(id[0]), static_cast<std::uint8_t>(id[1]), static_cast<std::uint8_t>(id[2]),
                 static_cast<std::uint8_t>(id[3])});
    Store32LE(out, size);
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() % 2)
        Append(out, {0});
}

std::vector<std::uint8_t> BuildAudioHeader(bool gstr, int channels, int sampleRate, std::uint32_t totalSamples, int codec)
{
    std::vector<std::uint8_t> h;
    if (gstr)
        Append(h, {'G', 'S', 'T', 'R', 0, 0, 0, 0});
    else
        Append(h, {'P', 'T', 0, 0});
    Append(h, {0x82, 0x01, static_cast<std::uint8_t>(channels)});
    Append(h, {0x84, 0x02, static_cast<std::uint8_t>(sampleRate >> 8), static_cast<std::uint8_t>(sampleRate)});
    Append(h, {0x85, 0x04});
    Store32BE(h, totalSamples);
    Append(h, {0xA0, 0x01, static_cast<std::uint8_t>(codec), 0xFF});
    return h;
}

ScdlPayloads SplitIntoChunks(const std::vector<std::vector<std::uint8_t>>& frames, const StreamLayout& layout)
{
    ScdlPayloads result;
    for (std::size_t next = 0, cycle = 0; next < frames.size(); ++cycle) {
        const auto k = std::min<std::size_t>(
            static_cast<std::size_t>(layout.granulesPerChunk[cycle % layout.granulesPerChunk.size()]), frames.size() - next);
        const auto n = static_cast<std::uint32_t>(576 * k - (next == 0 ? 1105 : 0));
        result.payloads.push_back(BuildScdlPayload(
            n, {frames.begin() + static_cast<std::ptrdiff_t>(next), frames.begin() + static_cast<std::ptrdiff_t>(next + k)}));
        result.totalSamples += n;
        next += k;
    }
    return result;
}

std::vector<std::uint8_t> BuildEaStream(int channels, int sampleRate, const std::vector<std::vector<std::uint8_t>>& frames,
                                        const StreamLayout& layout)
{
    const auto chunks = SplitIntoChunks(frames, layout);
    std::vector<std::uint8_t> out;
    AppendChunk(out, "SCHl", BuildAudioHeader(layout.gstr, channels, sampleRate, chunks.totalSamples));
    std::vector<std::uint8_t> count;
    (layout.gstr ? Store32BE : Store32LE)(count, static_cast<std::uint32_t>(chunks.payloads.size()));
    AppendChunk(out, "SCCl", count);
    for (const auto& payload : chunks.payloads)
        AppendChunk(out, "SCDl", payload);
    AppendChunk(out, "SCEl", {});
    return out;
}

} // namespace eatest

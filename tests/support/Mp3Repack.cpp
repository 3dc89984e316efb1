// Test support: MP3 files repacked into EA codec-23 frames by the core's repacker, EA frames
// repacked back into MPEG frames, and the EA streams and chunks built around such frames.
#include "support/Mp3Repack.h"

#include "support/BitWriter.h"
#include "support/EaMovie.h"

#include "encode/Mp3Repacker.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace eatest {
namespace {

// Reads n bits MSB first from an absolute bit offset and advances it. Reading past the last byte
// throws instead of returning short.
class BitSource {
public:
    BitSource(std::span<const std::uint8_t> data, std::size_t bit) : data_(data), bit_(bit) {}
    std::uint32_t Get(unsigned n)
    {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i, ++bit_) {
            if (bit_ / 8 >= data_.size())
                throw std::runtime_error("MP3 frame data ends early");
            // Bit 0 of a byte is its top bit: with bit_ = 10, this takes byte 1 shifted right by
            // 5.
            v = v << 1 | ((data_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
        }
        return v;
    }
    std::size_t Position() const { return bit_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t bit_;
};

// Goes one bit at a time, so source and destination offsets need not share any alignment.
void CopyBits(BitWriter& out, std::span<const std::uint8_t> data, std::size_t from, std::size_t count)
{
    BitSource in(data, from);
    for (std::size_t i = 0; i < count; ++i)
        out.Put(in.Get(1), 1);
}

// Layer III bit rates in kbit/s by bitrate_index, MPEG-1 and MPEG-2/2.5.
constexpr std::array<int, 15> kRates1{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 15> kRates2{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// Rows follow the header's version field: 0 MPEG-2.5, 1 reserved (zeros), 2 MPEG-2, 3 MPEG-1.
// Columns follow the sample-rate index.
constexpr std::array<std::array<int, 3>, 4> kSampleRates{{{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}}};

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

// The whole file is pushed at once, then drained one granule frame per Take while Ready() is
// positive. Counts are read after draining, and the empty check comes last.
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

// `at` points at each frame's lead byte. The frame's length comes from its side information: the
// granule bit, scfsi on MPEG-1 granule 1, each channel's 59 or 63 bits, then the sum of their
// part2_3_length fields.
std::vector<std::vector<std::uint8_t>> SplitEaFrames(std::span<const std::uint8_t> data, std::vector<EaFrameInfo>* info)
{
    std::vector<std::vector<std::uint8_t>> frames;
    std::size_t at = 0;
    // Each frame needs at least the lead byte and the header byte; fewer remaining bytes end the
    // walk.
    while (at + 2 <= data.size()) {
        EaFrameInfo f;
        BitSource bits(data, (at + 1) * 8);
        f.header = static_cast<std::uint8_t>(bits.Get(8));
        const unsigned version = f.header >> 6;
        // Version 1 and sample-rate index 3 are rejected, as kSampleRates has no usable entry for
        // them.
        if (version == 1 || ((f.header >> 4) & 3u) == 3)
            throw std::runtime_error("EA frame with a reserved version or sample-rate index");
        const bool mpeg1 = version == 3;
        f.channels = ((f.header >> 2) & 3u) == 3 ? 1 : 2;
        f.granule = static_cast<int>(bits.Get(1));
        std::size_t end = bits.Position() + (mpeg1 && f.granule == 1 ? 4u * static_cast<unsigned>(f.channels) : 0u);
        std::size_t part23 = 0;
        for (int ch = 0; ch < f.channels; ++ch) {
            // part2_3_length is the first 12 bits of each channel's side information.
            part23 += BitSource(data, end).Get(12);
            end += mpeg1 ? 59 : 63;
        }
        end += part23;
        // Bits are counted from the header byte and rounded up. MPEG-1 stereo granule 0 with no
        // data: 9 + 118 = 127 bits gives 16 bytes, so 17 bytes with the lead byte.
        const std::size_t granuleBytes = (end - (at + 1) * 8 + 7) / 8;
        if (at + 1 + granuleBytes > data.size())
            throw std::runtime_error("EA frame runs past its chunk");
        frames.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                            data.begin() + static_cast<std::ptrdiff_t>(at + 1 + granuleBytes));
        std::size_t next = at + 1 + granuleBytes;
        // A 0xEE byte right after the granule, with its 5-byte head present, is taken as a PCM
        // block. Its length is 5 + 2 × count × channels, and a negative count counts as 0. Stereo
        // with count 576 gives 2309 bytes.
        if (next + 5 <= data.size() && data[next] == 0xEE) {
            const auto count = static_cast<std::int16_t>(data[next + 3] << 8 | data[next + 4]);
            next += 5 + 2 * static_cast<std::size_t>(std::max<int>(count, 0)) * static_cast<std::size_t>(f.channels);
            f.pcmBlock = true;
        }
        // `bytes` includes the PCM block, but the stored frame stops before it.
        f.bytes = next - at;
        if (info)
            info->push_back(f);
        at = next;
    }
    return frames;
}

std::vector<std::vector<std::uint8_t>> EaStreamFrames(std::span<const std::uint8_t> stream)
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (const auto& chunk : ReadEaChunks(stream, EaLayout::Padded))
        if (chunk.Id == ea::kSCDl && chunk.Payload.size() > 12) {
            auto more = SplitEaFrames(std::span(chunk.Payload).subspan(12));
            frames.insert(frames.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
    return frames;
}

std::vector<std::uint8_t> RepackEaToMpeg(const std::vector<std::vector<std::uint8_t>>& eaFrames)
{
    std::vector<std::uint8_t> mp3;
    for (std::size_t next = 0; next < eaFrames.size();) {
        const auto& first = eaFrames[next];
        // at(1) throws on a frame shorter than two bytes. The first frame's header sets the layout
        // for the whole MPEG frame.
        const std::uint8_t h = first.at(1);
        const unsigned version = h >> 6, rateIndex = (h >> 4) & 3u, mode = (h >> 2) & 3u;
        const bool mpeg1 = version == 3;
        const int channels = mode == 3 ? 1 : 2;
        const std::size_t granules = mpeg1 ? 2 : 1;
        // An unpaired trailing granule is dropped silently rather than thrown on.
        if (next + granules > eaFrames.size())
            break; // an MPEG-1 granule 0 without its granule 1 at the end
        const unsigned channelBits = mpeg1 ? 59 : 63;

        // Where each granule's side information starts in its EA frame, and its part2_3 bits.
        std::array<std::size_t, 2> sideAt{};
        std::array<std::array<std::uint32_t, 2>, 2> part23{};
        for (std::size_t g = 0; g < granules; ++g) {
            const auto& frame = eaFrames[next + g];
            BitSource bits(frame, 8);
            const bool sameHeader = bits.Get(8) == h;
            const std::uint32_t index = bits.Get(1); // MPEG-2/2.5 granules do not use it
            if (!sameHeader || (mpeg1 && index != g))
                throw std::runtime_error("MPEG-1 granules 0 and 1 out of step, or their headers differ");
            // The scfsi bits of MPEG-1 granule 1 sit before its side information and are skipped
            // here.
            sideAt[g] = bits.Position() + (mpeg1 && g == 1 ? 4u * static_cast<unsigned>(channels) : 0u);
            for (std::size_t ch = 0; ch < static_cast<std::size_t>(channels); ++ch)
                part23[g][ch] = BitSource(frame, sideAt[g] + ch * channelBits).Get(12);
        }

        BitWriter body; // side information and main data
        // main_data_begin is 0 because each frame carries all its own main data. The private bits
        // are 5 or 3 for MPEG-1 and 1 or 2 otherwise, by channel count.
        body.Put(0, mpeg1 ? 9 : 8); // main_data_begin
        body.Put(0, mpeg1 ? (channels == 1 ? 5 : 3) : (channels == 1 ? 1 : 2));
        if (mpeg1)
            CopyBits(body, eaFrames[next + 1], sideAt[1] - 4u * static_cast<unsigned>(channels), 4u * static_cast<unsigned>(channels));
        for (std::size_t g = 0; g < granules; ++g)
            CopyBits(body, eaFrames[next + g], sideAt[g], static_cast<std::size_t>(channels) * channelBits);
        // Main data goes granule by granule, and within a granule channel by channel, the order
        // the side information declares.
        for (std::size_t g = 0; g < granules; ++g) {
            std::size_t bit = sideAt[g] + static_cast<std::size_t>(channels) * channelBits;
            for (std::size_t ch = 0; ch < static_cast<std::size_t>(channels); ++ch) {
                CopyBits(body, eaFrames[next + g], bit, part23[g][ch]);
                bit += part23[g][ch];
            }
        }

        const int sampleRate = kSampleRates[version][rateIndex];
        const std::size_t needed = 4 + body.Bytes().size();
        unsigned rateCode = 1;
        std::size_t frameBytes = 0;
        // Takes the smallest bit-rate index, from 1, whose frame without the padding bit holds the
        // 4-byte header and the body. With MPEG-1 at 44100 Hz and 200 bytes needed, 56 kbit/s
        // gives 182 bytes and 64 kbit/s gives 208, so index 5.
        for (; rateCode < 15; ++rateCode) {
            const int kbps = mpeg1 ? kRates1[rateCode] : kRates2[rateCode];
            frameBytes = static_cast<std::size_t>((mpeg1 ? 144000 : 72000) * kbps / sampleRate);
            if (frameBytes >= needed)
                break;
        }
        if (rateCode == 15)
            throw std::runtime_error("a granule pair needs more than the largest bit rate's frame");
        Store32BE(mp3, 0xFFE00000u | version << 19 | 1u << 17 | 1u << 16 | rateCode << 12 | rateIndex << 10 | mode << 6 |
                           (h & 3u) << 4);
        mp3.insert(mp3.end(), body.Bytes().begin(), body.Bytes().end());
        // Zero bytes fill the frame out to the length its bit rate implies.
        mp3.resize(mp3.size() + frameBytes - needed, 0);
        next += granules;
    }
    return mp3;
}

std::vector<std::uint8_t> BuildScdlPayload(std::uint32_t n, const std::vector<std::vector<std::uint8_t>>& frames)
{
    std::vector<std::uint8_t> payload(12, 0);
    // N goes into bytes 0–3 little-endian; bytes 4–11 stay zero.
    for (std::size_t i = 0; i < 4; ++i)
        payload[i] = static_cast<std::uint8_t>(n >> (8 * i));
    for (const auto& frame : frames)
        payload.insert(payload.end(), frame.begin(), frame.end());
    return payload;
}

void AppendChunk(std::vector<std::uint8_t>& out, const char* id, std::span<const std::uint8_t> payload)
{
    // The size counts the 8-byte head and the payload but not the pad byte. An empty payload gives
    // 8.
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
    // Items are tag, length, then a big-endian value: 0x82 channels (1 byte), 0x84 sample rate (2
    // bytes, so 44100 is AC 44), 0x85 total samples (4 bytes), 0xA0 codec. 0xFF ends the list.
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
    // Chunk sizes cycle through the layout, and the last chunk takes whatever is left. With the
    // default layout and 100 frames the sizes are 32, 25, 40, 3.
    for (std::size_t next = 0, cycle = 0; next < frames.size(); ++cycle) {
        const auto k = std::min<std::size_t>(
            static_cast<std::size_t>(layout.granulesPerChunk[cycle % layout.granulesPerChunk.size()]), frames.size() - next);
        // Only the first chunk loses 1105 samples. 32 granules give 18432 − 1105 = 17327, and a
        // later chunk of 25 gives 14400.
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
    // SCEl carries no payload, so this chunk is just the 8-byte head.
    AppendChunk(out, "SCEl", {});
    return out;
}

} // namespace eatest

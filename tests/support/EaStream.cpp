// Test-side EA builders and an EA-XA encoder. The encoder picks, per frame of 28 samples, the
// predictor and shift with the least squared error, running the decoder's own arithmetic so
// that its history stays exactly in step with any decoder of the stream.
#include "support/EaStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace eatest {

void Append(Bytes& to, std::span<const std::uint8_t> bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Least significant byte first: 0x11223344 is appended as 44 33 22 11.
void AppendLE32(Bytes& to, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        to.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Most significant byte first: 0x11223344 is appended as 11 22 33 44.
void AppendBE32(Bytes& to, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        to.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Only the first four characters of id are used. The size field counts the 8 header bytes plus the
// payload (5 bytes give 13), and the pad byte after an odd payload is not counted in it; the
// reserve covers header, payload and pad.
Bytes Chunk(std::string_view id, std::span<const std::uint8_t> payload, bool pad)
{
    Bytes b;
    b.reserve(payload.size() + 9);
    for (char c : id.substr(0, 4))
        b.push_back(static_cast<std::uint8_t>(c));
    AppendLE32(b, static_cast<std::uint32_t>(payload.size() + 8));
    Append(b, payload);
    if (pad && (payload.size() & 1) != 0)
        b.push_back(0);
    return b;
}

Bytes PtHeader(std::initializer_list<HeaderItem> items)
{
    // The span views the initializer list's elements, which live until the call returns.
    return ea::StoreAudioHeader(ea::HeaderMarker::PT, std::span(items.begin(), items.size()));
}

Bytes GstrHeader(std::initializer_list<HeaderItem> items)
{
    return ea::StoreAudioHeader(ea::HeaderMarker::GSTR, std::span(items.begin(), items.size()));
}

Bytes MovieHeader(std::uint16_t width, std::uint16_t height, std::uint32_t frames, std::uint32_t maxFrame,
                  std::uint32_t rate, std::uint32_t scale)
{
    ea::MovieHeader h;
    h.CodecTag = 0;
    h.FrameWidth = width;
    h.FrameHeight = height;
    h.FrameCount = frames;
    h.MaxFrameSize = maxFrame;
    h.FrameRate = rate;
    h.FrameScale = scale;
    const auto chunk = h.ToChunk();
    // Drops the 8 header bytes that ToChunk writes, leaving only the payload.
    return Bytes(chunk.begin() + 8, chunk.end());
}

namespace {

// Each frame is 28 samples: one byte for predictor and shift, then 14 bytes of 4-bit codes, 15
// bytes in all.
constexpr int kFrame = 28;
// Coefficient pairs in units of 1/256: the prediction H1*k1 + H2*k2 is shifted right by 8 to come
// back to sample units.
constexpr std::array<std::array<int, 2>, 4> kCoef{{{0, 0}, {240, 0}, {460, -208}, {392, -220}}};

// The channel's last two decoded samples, H1 the newer.
struct History {
    int H1 = 0;
    int H2 = 0;
};

int Clamp16(int v) { return std::clamp(v, -32768, 32767); }

// Runs one candidate predictor/shift over the frame; returns the squared error.
long long TryFrame(const std::array<int, kFrame>& in, int p, int s, History h, std::array<std::uint8_t, 15>* out,
                   std::array<int, kFrame>* decoded, History* after)
{
    const int k1 = kCoef[static_cast<std::size_t>(p)][0];
    const int k2 = kCoef[static_cast<std::size_t>(p)][1];
    // A code c adds c*step/256 = c << (12 - s) to a sample: shift 12 moves by 1 per code step,
    // shift 0 by 4096.
    const int step = 1 << (20 - s);
    long long error = 0;
    if (out != nullptr) {
        out->fill(0);
        (*out)[0] = static_cast<std::uint8_t>(p << 4 | s);
    }
    for (int i = 0; i < kFrame; ++i) {
        const int prediction = h.H1 * k1 + h.H2 * k2;
        const double wanted = (in[static_cast<std::size_t>(i)] * 256.0 - prediction) / step;
        // Rounds half away from zero, then clamps to the 4-bit signed range -8..7.
        int code = std::clamp(static_cast<int>(wanted < 0 ? wanted - 0.5 : wanted + 0.5), -8, 7);
        // The decoder floors: nudge the code when that lands closer.
        int best = 0;
        long long bestErr = std::numeric_limits<long long>::max();
        // Tries the rounded code and its neighbours against the value the decoder gets with its
        // right shift. Strict < keeps the lowest of codes with equal error.
        for (int c = std::max(-8, code - 1); c <= std::min(7, code + 1); ++c) {
            const int v = Clamp16((prediction + c * step) >> 8);
            const long long e = static_cast<long long>(v - in[static_cast<std::size_t>(i)]) * (v - in[static_cast<std::size_t>(i)]);
            if (e < bestErr) {
                bestErr = e;
                best = c;
            }
        }
        code = best;
        const int v = Clamp16((prediction + code * step) >> 8);
        error += bestErr;
        if (out != nullptr) {
            // The code is stored as a two's-complement nibble (-3 becomes 0xD). Even samples go in
            // the high nibble: samples 0 and 1 share byte 1, and sample 27 is byte 14's low
            // nibble.
            const auto nibble = static_cast<std::uint8_t>(code & 0x0F);
            (*out)[static_cast<std::size_t>(1 + i / 2)] |= (i % 2 == 0) ? static_cast<std::uint8_t>(nibble << 4) : nibble;
        }
        if (decoded != nullptr)
            (*decoded)[static_cast<std::size_t>(i)] = v;
        // History advances with the decoded value, not the input, so the next prediction matches
        // what a decoder computes.
        h.H2 = h.H1;
        h.H1 = v;
    }
    if (after != nullptr)
        *after = h;
    return error;
}

void EncodeAdpcmFrame(const std::array<int, kFrame>& in, History& h, Bytes& out, std::array<int, kFrame>& decoded)
{
    // All 4 predictors × 13 shifts are tried, 52 runs on copies of the history. Strict < keeps the
    // first best, the lowest predictor and then the lowest shift.
    int bestP = 0, bestS = 0;
    long long best = std::numeric_limits<long long>::max();
    for (int p = 0; p < 4; ++p)
        for (int s = 0; s <= 12; ++s) {
            const long long e = TryFrame(in, p, s, h, nullptr, nullptr, nullptr);
            if (e < best) {
                best = e;
                bestP = p;
                bestS = s;
            }
        }
    std::array<std::uint8_t, 15> frame{};
    // The winner runs again, writing the frame bytes and decoded samples and advancing h. h goes
    // in by value, so writing the result back through &h is sound.
    TryFrame(in, bestP, bestS, h, &frame, &decoded, &h);
    Append(out, frame);
}

void AppendBE16(Bytes& out, int v)
{
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// A plain frame: new history (the frame's last two samples), then the 28 samples, big-endian.
void EncodePcmFrame(const std::array<int, kFrame>& in, History& h, Bytes& out, std::array<int, kFrame>& decoded)
{
    // Marker byte, two history samples and 28 samples, 2 bytes each, big-endian: 61 bytes.
    out.push_back(0xEE);
    // The history becomes the frame's last two input samples, which a decoder reproduces exactly.
    h.H1 = in[kFrame - 1];
    h.H2 = in[kFrame - 2];
    AppendBE16(out, h.H1);
    AppendBE16(out, h.H2);
    for (int v : in)
        AppendBE16(out, v);
    decoded = in;
}

struct Encoder {
    EaxaStreamOptions Options;
    std::vector<History> Histories;
    std::vector<long long> FrameCounts;

    // One history and one frame counter per channel, all starting at zero and carried across
    // chunks.
    explicit Encoder(const EaxaStreamOptions& o)
        : Options(o), Histories(static_cast<std::size_t>(o.Channels)), FrameCounts(static_cast<std::size_t>(o.Channels))
    {
    }

    // GSTR streams keep these fields byte-swapped, so their bytes end up big-endian; PT streams
    // keep them little-endian.
    std::uint32_t Order(std::uint32_t v) const { return Options.Gstr ? ea::ByteSwap32(v) : v; }

    void AppendHistory(Bytes& out, const History& h) const
    {
        for (int v : {h.H1, h.H2}) {
            const auto hi = static_cast<std::uint8_t>((v >> 8) & 0xFF);
            const auto lo = static_cast<std::uint8_t>(v & 0xFF);
            out.push_back(Options.Gstr ? hi : lo);
            out.push_back(Options.Gstr ? lo : hi);
        }
    }

    // One chunk of n samples per channel; the decoded samples go to `decoded` (interleaved).
    Bytes EncodeChunk(std::span<const std::int16_t> pcm, std::size_t first, std::size_t n, std::vector<std::int16_t>& decoded)
    {
        const auto channels = static_cast<std::size_t>(Options.Channels);
        // Below revision 2, each channel's data opens with its 4 history bytes.
        const bool historyBytes = Options.Revision < 2;
        std::vector<Bytes> data(channels);
        for (std::size_t c = 0; c < channels; ++c) {
            History& h = Histories[c];
            if (historyBytes) // the chunk's starting history, in the stream's byte order
                AppendHistory(data[c], h);
            // n = 30 gives two frames; the second is padded with 26 zeros, and only its first 2
            // decoded samples are kept.
            for (std::size_t i = 0; i < n; i += kFrame) {
                std::array<int, kFrame> in{};
                for (std::size_t j = 0; j < kFrame; ++j) {
                    // Samples are interleaved: with 2 channels, sample 5 of channel 1 is at index
                    // 11.
                    const std::size_t at = (first + i + j) * channels + c;
                    in[j] = at < pcm.size() && i + j < n ? pcm[at] : 0;
                }
                std::array<int, kFrame> out{};
                // With PcmFrameEvery 3, frames 3, 6, 9 … of the channel are plain, counted across
                // chunks. The counter moves only when the option is above 0.
                const bool plain = Options.PcmFrameEvery > 0 && ++FrameCounts[c] % Options.PcmFrameEvery == 0;
                plain ? EncodePcmFrame(in, h, data[c], out) : EncodeAdpcmFrame(in, h, data[c], out);
                for (std::size_t j = 0; j < kFrame && i + j < n; ++j)
                    decoded[(first + i + j) * channels + c] = static_cast<std::int16_t>(out[j]);
            }
        }
        Bytes payload;
        // Payload: the sample count, then each channel's offset into the channel data (the first
        // is 0), then the channels' data back to back. Two channels of 4 + 2×15 = 34 bytes give
        // offsets 0 and 34.
        AppendLE32(payload, Order(static_cast<std::uint32_t>(n)));
        std::uint32_t offset = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            AppendLE32(payload, Order(offset));
            offset += static_cast<std::uint32_t>(data[c].size());
        }
        for (std::size_t c = 0; c < channels; ++c)
            Append(payload, data[c]);
        return payload;
    }
};

} // namespace

namespace {

std::vector<Bytes> EncodeAll(const EaxaStreamOptions& options, std::span<const std::int16_t> pcm,
                             std::vector<std::int16_t>& decoded)
{
    if (options.Channels < 1 || options.SamplesPerChunk < 1)
        throw std::invalid_argument("EA-XA encoder: bad options");
    Encoder encoder(options);
    // Interleaved samples left over after whole groups of Channels are dropped.
    const std::size_t total = pcm.size() / static_cast<std::size_t>(options.Channels);
    decoded.assign(total * static_cast<std::size_t>(options.Channels), 0);
    std::vector<Bytes> chunks;
    for (std::size_t first = 0; first < total; first += static_cast<std::size_t>(options.SamplesPerChunk)) {
        // The last chunk takes what remains: 100 samples at 40 per chunk give 40, 40, 20.
        const std::size_t n = std::min(total - first, static_cast<std::size_t>(options.SamplesPerChunk));
        chunks.push_back(encoder.EncodeChunk(pcm, first, n, decoded));
    }
    return chunks;
}

} // namespace

std::vector<Bytes> EncodeEaxaChunks(const EaxaStreamOptions& options, std::span<const std::int16_t> pcm)
{
    std::vector<std::int16_t> decoded;
    return EncodeAll(options, pcm, decoded);
}

// Runs the same encoding and returns the encoder's reconstructed samples, the PCM a decoder must
// output, not the input.
std::vector<std::int16_t> EaxaExpectedPcm(const EaxaStreamOptions& options, std::span<const std::int16_t> pcm)
{
    std::vector<std::int16_t> decoded;
    EncodeAll(options, pcm, decoded);
    return decoded;
}

Bytes EaxaStreamHeader(const EaxaStreamOptions& o, std::uint32_t totalSamples)
{
    std::vector<HeaderItem> items;
    // Items are written in this order: revision and codec only when asked for; sample count,
    // channels and rate always.
    if (o.RevisionItem)
        items.push_back({ea::kTagRevision, static_cast<std::uint32_t>(o.Revision), 1});
    items.push_back({ea::kTagSampleCount, totalSamples, 4});
    if (o.CodecItem)
        items.push_back({ea::kTagCodec, static_cast<std::uint32_t>(ea::kCodecEAXA), 1});
    items.push_back({ea::kTagChannels, static_cast<std::uint32_t>(o.Channels), 1});
    items.push_back({ea::kTagSampleRate, static_cast<std::uint32_t>(o.SampleRate), 4});
    return ea::StoreAudioHeader(o.Gstr ? ea::HeaderMarker::GSTR : ea::HeaderMarker::PT, items);
}

Bytes EaxaStream(const EaxaStreamOptions& o, std::span<const std::int16_t> pcm)
{
    const std::vector<Bytes> chunks = EncodeEaxaChunks(o, pcm);
    // The header's sample count is per channel: interleaved samples divided by Channels.
    Bytes file = Chunk("SCHl", EaxaStreamHeader(o, static_cast<std::uint32_t>(pcm.size() / static_cast<std::size_t>(o.Channels))));
    Bytes count;
    // The count is byte-swapped for GSTR, as Order does for chunk fields.
    AppendLE32(count, o.Gstr ? ea::ByteSwap32(static_cast<std::uint32_t>(chunks.size())) : static_cast<std::uint32_t>(chunks.size()));
    Append(file, Chunk("SCCl", count));
    for (const Bytes& payload : chunks)
        Append(file, Chunk("SCDl", payload));
    Append(file, Chunk("SCEl", {}));
    return file;
}

} // namespace eatest

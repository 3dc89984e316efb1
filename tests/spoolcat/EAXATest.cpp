// EA-XA decoding: the predictor arithmetic, clamping, plain frames, chunk layouts by revision and
// byte order, and chunks whose counts and offsets the payload does not back.
#include "codec/eaxa/EaxaDecoder.h"
#include "support/Files.h"
#include "support/EaStream.h"

#include <gtest/gtest.h>

#include <cmath>

using eatest::Bytes;
using Pcm = std::vector<std::int16_t>;

namespace {

// One ADPCM frame: header byte, then 28 codes, two to a byte, high nibble first.
Bytes AdpcmFrame(std::uint8_t header, std::vector<std::uint8_t> codes)
{
    // Short code lists are padded with zero codes, so a case can give just the first few; the
    // frame is always 15 bytes, a head byte and 14 code bytes.
    codes.resize(28, 0);
    Bytes f{header};
    for (std::size_t i = 0; i < 28; i += 2)
        f.push_back(static_cast<std::uint8_t>(codes[i] << 4 | codes[i + 1]));
    return f;
}

// A plain frame: the 0xEE head, then h1, h2 and 28 copies of fill, each big-endian, 61 bytes in
// all; the tests expect its 28 samples to come out as fill.
Bytes PcmFrame(std::int16_t h1, std::int16_t h2, std::int16_t fill)
{
    Bytes f{0xEE};
    for (std::int16_t v : {h1, h2})
        f.push_back(static_cast<std::uint8_t>(v >> 8)), f.push_back(static_cast<std::uint8_t>(v));
    for (int i = 0; i < 28; ++i)
        f.push_back(static_cast<std::uint8_t>(fill >> 8)), f.push_back(static_cast<std::uint8_t>(fill));
    return f;
}

// AppendLE32 writes little-endian, so swapping first puts the value in big-endian order.
std::uint32_t Order(bool bigEndian, std::uint32_t v) { return bigEndian ? ea::ByteSwap32(v) : v; }

// A chunk: N, the offsets, the 4 skipped bytes below revision 2, then the channel data.
Bytes ChunkPayload(std::uint32_t n, std::vector<Bytes> channels, int revision, bool bigEndian = false)
{
    Bytes p;
    eatest::AppendLE32(p, Order(bigEndian, n));
    std::uint32_t offset = 0;
    for (const Bytes& c : channels) {
        eatest::AppendLE32(p, Order(bigEndian, offset));
        offset += static_cast<std::uint32_t>(c.size());
    }
    if (revision < 2)
        eatest::Append(p, Bytes{0xDE, 0xAD, 0xBE, 0xEF});
    for (const Bytes& c : channels)
        eatest::Append(p, c);
    return p;
}

// One stream: its layout and the history its chunks carry on.
struct Stream {
    // BigEndian starts false; the tests that need big-endian chunks set Format.BigEndian
    // themselves.
    explicit Stream(int channels, int revision = 2) : Format{channels, revision, false} {}

    eaxa::ChunkFormat Format;
    // One history slot per channel; Decode takes the Stream by reference, so a later chunk goes on
    // from the history the previous one left.
    std::array<eaxa::XAHistorySlot, eaxa::kMaxChannels> XAHistory{};
    eaxa::DecodeStatus Status = eaxa::DecodeStatus::Decoded; // of the last chunk
};

Pcm Decode(Stream& s, const Bytes& payload)
{
    // Starting non-empty checks that DecodeChunk replaces the output instead of appending to it:
    // each test expects exactly N times the channel count, or nothing.
    Pcm pcm{1, 2, 3}; // what a previous chunk left
    s.Status = eaxa::DecodeChunk(s.Format, payload, s.XAHistory, pcm);
    return pcm;
}

Bytes Cat(Bytes a, const Bytes& b)
{
    eatest::Append(a, b);
    return a;
}

} // namespace

TEST(EAXA, PredictorArithmetic)
{
    struct Case {
        const char* name;
        std::uint8_t header;
        std::int16_t h1, h2;
        std::vector<std::uint8_t> codes;
        Pcm first; // the first samples decoded
    };
    // Worked values: a code is sign-extended and shifted to bit 12 and then right by the shift, so
    // code 1 gives 4096, 8 gives -32768 and 15 at shift 4 gives -256; p1 weighs h1 by 240/256, so
    // 1000 gives 937 and then 878.
    const Case cases[] = {
        {"code 1, p0 s0", 0x00, 0, 0, {1}, {4096}},
        {"code -8", 0x00, 0, 0, {8}, {-32768}},
        {"code 7", 0x00, 0, 0, {7}, {28672}},
        {"shift 4", 0x04, 0, 0, {1, 15}, {256, -256}},
        {"p1 on h1 1000", 0x10, 1000, 0, {0, 0}, {937, 878}},
        {"p2 uses both", 0x20, 1000, 500, {0}, {(1000 * 460 - 500 * 208) >> 8}},
        {"p3 uses both", 0x30, -1000, 500, {0}, {(-1000 * 392 - 500 * 220) >> 8}},
        {"clamped high, clamp is the history", 0x10, 32767, 0, {7, 0}, {32767, (32767 * 240) >> 8}},
        {"clamped low", 0x10, -32768, 0, {8}, {-32768}},
        {"predictor 5 reads as 0", 0x50, 1000, 1000, {1}, {4096}},
        {"predictor 15 reads as 0", 0xF0, 1000, 1000, {0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s(1);
        s.XAHistory[0] = {c.h1, c.h2};
        // N = 28 with one channel is exactly one frame.
        const Pcm pcm = Decode(s, ChunkPayload(28, {AdpcmFrame(c.header, c.codes)}, 2));
        ASSERT_EQ(pcm.size(), 28u);
        EXPECT_EQ(Pcm(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(c.first.size())), c.first);
        // The history a chunk leaves is its last two samples, after clamping.
        EXPECT_EQ(s.XAHistory[0].History1, pcm[27]);
        EXPECT_EQ(s.XAHistory[0].History2, pcm[26]);
    }
}

TEST(EAXA, PlainFrameSetsTheHistoryFromItsHead)
{
    Stream s(1);
    // pcm[28] is 1000 * 240 >> 8 = 937: the ADPCM frame predicts from the plain frame's h1, not
    // from its fill of -7.
    const Pcm pcm = Decode(s, ChunkPayload(56, {Cat(PcmFrame(1000, 0, -7), AdpcmFrame(0x10, {0}))}, 2));
    ASSERT_EQ(pcm.size(), 56u);
    EXPECT_EQ(pcm[27], -7);
    EXPECT_EQ(pcm[28], 937); // predicted from h1 = 1000, not from the frame's last sample
}

TEST(EAXA, SampleCounts)
{
    Stream s(1);
    s.XAHistory[0] = {5, 6};
    // N = 0 decodes nothing and leaves the history as it was.
    EXPECT_TRUE(Decode(s, ChunkPayload(0, {AdpcmFrame(0x00, {1})}, 2)).empty());
    EXPECT_EQ(s.XAHistory[0].History1, 5);

    // N = 30: two frames decoded, 30 samples delivered, the history from the end of the second.
    const Pcm pcm = Decode(s, ChunkPayload(30, {Cat(AdpcmFrame(0x00, {1}), AdpcmFrame(0x00, {}))}, 2));
    ASSERT_EQ(pcm.size(), 30u);
    EXPECT_EQ(pcm[0], 4096);
    EXPECT_EQ(s.XAHistory[0].History1, 0);
}

TEST(EAXA, ChannelLayouts)
{
    const Bytes left = AdpcmFrame(0x00, {1}), right = AdpcmFrame(0x00, {7});
    struct Case {
        int revision;
        bool bigEndian;
    };
    // Revisions 0 and 1 carry the four skipped bytes; revision 3 is read with N and the offsets
    // big-endian.
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.revision);
        Stream s(2, c.revision);
        s.Format.BigEndian = c.bigEndian;
        const Pcm pcm = Decode(s, ChunkPayload(28, {left, right}, c.revision, c.bigEndian));
        ASSERT_EQ(pcm.size(), 56u);
        // Channels are interleaved: left code 1 gives 4096, right code 7 gives 28672, and the
        // left's second code 0 gives 0.
        EXPECT_EQ(pcm[0], 4096);
        EXPECT_EQ(pcm[1], 28672);
        EXPECT_EQ(pcm[2], 0);
    }
}

TEST(EAXA, PayloadsThatDoNotHoldTheirFrames)
{
    const Bytes frame = AdpcmFrame(0x00, {1, 1});
    const Bytes plain = PcmFrame(1, 2, 3);
    struct Case {
        const char* name;
        int channels;
        Bytes payload;
        std::size_t samples;
        Pcm head;
        eaxa::DecodeStatus status = eaxa::DecodeStatus::Decoded;
    };
    using enum eaxa::DecodeStatus;
    // Bytes 8 to 11 hold the second channel's offset, pointed far past the payload.
    Bytes farOffset = ChunkPayload(28, {frame, frame}, 2);
    eatest::Append(farOffset, frame); // room for the count check
    ea::StoreLE32(farOffset.data() + 8, 0x7FFFFFF0);
    Bytes shifted = ChunkPayload(28, {frame}, 2);
    // Bytes 4 to 7 hold the only channel's offset; 1 moves its 15-byte frame one byte past the
    // end.
    ea::StoreLE32(shifted.data() + 4, 1); // the one frame would end a byte past the payload
    // The second frame is just a 0xEE head with too few bytes for a plain frame, so samples 28
    // onward stay silent.
    Bytes cutSecond = ChunkPayload(56, {Cat(frame, Bytes(15, 0xEE))}, 2);
    const Case cases[] = {
        {"offset beyond the payload: that channel is silent", 2, farOffset, 56, {4096, 0, 4096, 0}},
        {"a frame running past the end", 1, shifted, 28, {0, 0}},
        {"the second frame cut short: silent from there", 1, cutSecond, 56, {4096, 4096}},
        {"plain frame cut short", 1, ChunkPayload(28, {Bytes(plain.begin(), plain.begin() + 30)}, 2), 28, {0, 0}},
        {"N beyond what the payload can hold", 1, ChunkPayload(0x7FFFFFFF, {frame}, 2), 0, {}, SampleCountTooLarge},
        {"N with the wrong byte order", 1, ChunkPayload(ea::ByteSwap32(28), {frame}, 2), 0, {}, SampleCountTooLarge},
        {"shorter than its offsets", 2, Bytes{28, 0, 0, 0, 0}, 0, {}, PayloadTooShort},
        {"seven channels", 7, ChunkPayload(28, std::vector<Bytes>(7, frame), 2), 0, {}, BadChannelCount},
        {"no channels", 0, ChunkPayload(28, {frame}, 2), 0, {}, BadChannelCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stream s(c.channels);
        const Pcm pcm = Decode(s, c.payload);
        EXPECT_EQ(s.Status, c.status);
        ASSERT_EQ(pcm.size(), c.samples);
        EXPECT_EQ(Pcm(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(c.head.size())), c.head);
        // In the two-frame mono cases, the first sample of the second frame must be silent.
        if (c.samples == 56 && c.channels == 1) {
            EXPECT_EQ(pcm[28], 0);
        }
    }
}

TEST(EAXA, DecodesWhatTheTestEncoderWrites)
{
    // A stereo sweep through the encoder: the decoder must land on the encoder's own
    // reconstruction exactly, chunk after chunk, with the history carried between chunks.
    for (const bool gstr : {false, true}) {
        eatest::EaxaStreamOptions o;
        o.Channels = 2;
        // Without GSTR the chunks are revision 1, little-endian with the skipped bytes; with it
        // they are revision 3, big-endian.
        o.Revision = gstr ? 3 : 1;
        o.Gstr = gstr;
        // 100 is not a multiple of 28, so every chunk ends inside its fourth frame.
        o.SamplesPerChunk = 100;
        o.PcmFrameEvery = 7;
        Pcm signal(2 * 1000);
        for (std::size_t i = 0; i < 1000; ++i) {
            signal[2 * i] = static_cast<std::int16_t>(12000 * std::sin(0.0001 * static_cast<double>(i * i)));
            // The right channel jumps widely from sample to sample, unlike the smooth sweep on the
            // left.
            signal[2 * i + 1] = static_cast<std::int16_t>((i * 7919) % 20000) - 10000;
        }
        // One Stream for the whole run, so each chunk decodes from the history the chunk before it
        // left.
        Stream s(2, o.Revision);
        s.Format.BigEndian = gstr;
        Pcm decoded;
        for (const Bytes& chunk : eatest::EncodeEaxaChunks(o, signal)) {
            const Pcm pcm = Decode(s, chunk);
            decoded.insert(decoded.end(), pcm.begin(), pcm.end());
        }
        EXPECT_EQ(decoded, eatest::EaxaExpectedPcm(o, signal));
    }
}

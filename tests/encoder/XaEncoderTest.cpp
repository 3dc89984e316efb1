// The EA-XA encoder: every stream it writes decodes with our decoder to exactly the reconstruction
// it scored, in every header form, revision and channel count, across chunks whose history
// carries over; best is never worse than fast; a real movie's decoded sound codes back to itself.
#include "codec/eaxa/XaEncoder.h"

#include "codec/eaxa/EaxaDecoder.h"
#include "codec/eaxa/XaBeam.h"
#include "ea/Container.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

namespace {

using eaxa::EncoderSettings;
using eaxa::Quality;
using eaxa::XaEncoder;
using Pcm = std::vector<std::int16_t>;

std::int16_t Sample(double v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

// Test sounds, interleaved: a chord with a little noise, full-scale noise, a sweep, clicks on
// silence, and a signal stuck at both ends of the range.
Pcm Signal(const std::string& kind, int channels, std::size_t frames, int rate = 32000)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 1);
    Pcm pcm(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < channels; ++c) {
            double v = 0;
            if (kind == "chord") {
                for (double f : {220.0, 277.2, 329.6, 440.0})
                    v += 5000 * std::sin(2 * std::numbers::pi * f * (1 + 0.01 * c) * t);
                v += 300 * noise(random);
            } else if (kind == "noise") {
                v = 12000 * noise(random);
            } else if (kind == "sweep") {
                v = 20000 * std::sin(2 * std::numbers::pi * (50 + 4000 * t) * t);
            } else if (kind == "clicks") {
                v = (i % 997 == static_cast<std::size_t>(c)) ? 30000 : 0;
            } else if (kind == "loud noise") {
                v = 40000 * noise(random);
            } else if (kind == "extremes") {
                v = (i / 5) % 2 == 0 ? 32767 : -32768;
            }
            pcm[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = Sample(v);
        }
    }
    return pcm;
}

// Our decoder with its history carried from chunk to chunk, as a run keeps it.
struct Decoder {
    explicit Decoder(const eaxa::ChunkFormat& format) : Format(format) {}

    eaxa::ChunkFormat Format;
    std::array<eaxa::XAHistorySlot, eaxa::kMaxChannels> History{};
    Pcm Out;

    const Pcm& Decode(std::span<const std::uint8_t> payload)
    {
        EXPECT_EQ(eaxa::DecodeChunk(Format, payload, History, Out), eaxa::DecodeStatus::Decoded);
        return Out;
    }
};

struct Coded {
    std::vector<eatest::Bytes> Payloads;
    Pcm Reconstruction;
    Pcm Decoded;
};

// Codes pcm in chunks of the given sizes (cycled), keeps the encoder's reconstruction and what our
// decoder makes of the payloads, decoded in order with its history carried across chunks.
Coded CodeAndDecode(const EncoderSettings& settings, const Pcm& pcm, std::vector<std::size_t> sizes)
{
    XaEncoder encoder(settings);
    Decoder decoder({settings.Channels, settings.Revision, settings.BigEndian});
    const auto channels = static_cast<std::size_t>(settings.Channels);
    Coded out;
    out.Reconstruction.resize(pcm.size());
    std::size_t at = 0;
    for (std::size_t n = 0; at < pcm.size(); ++n) {
        const std::size_t take = std::min(sizes[n % sizes.size()] * channels, pcm.size() - at);
        eatest::Bytes payload;
        encoder.EncodeChunk(std::span(pcm).subspan(at, take), payload, std::span(out.Reconstruction).subspan(at, take));
        const Pcm& decoded = decoder.Decode(payload);
        out.Decoded.insert(out.Decoded.end(), decoded.begin(), decoded.end());
        out.Payloads.push_back(std::move(payload));
        at += take;
    }
    for (std::size_t c = 0; c < channels; ++c) {
        EXPECT_EQ(encoder.History()[c].History1, decoder.History[c].History1) << "channel " << c;
        EXPECT_EQ(encoder.History()[c].History2, decoder.History[c].History2) << "channel " << c;
    }
    return out;
}

double SquaredError(const Pcm& a, const Pcm& b)
{
    double e = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        e += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    return e;
}

double Snr(const Pcm& in, const Pcm& out)
{
    double s = 0;
    for (std::int16_t v : in)
        s += static_cast<double>(v) * v;
    return 10 * std::log10(s / std::max(SquaredError(in, out), 1.0));
}

// Plain frames in a payload, found by walking each channel's frames from its offset.
std::size_t RawFrames(const eatest::Bytes& payload, const EncoderSettings& s, std::size_t samples)
{
    const auto channels = static_cast<std::size_t>(s.Channels);
    const std::size_t data = 4 + 4 * channels + (s.Revision < 2 ? 4 : 0);
    std::size_t raw = 0;
    for (std::size_t c = 0; c < channels; ++c) {
        std::uint32_t offset = ea::LoadLE32(payload.data() + 4 + 4 * c);
        std::size_t at = data + (s.BigEndian ? ea::ByteSwap32(offset) : offset);
        for (std::size_t f = 0; f < (samples + 27) / 28; ++f) {
            raw += payload.at(at) == 0xEE;
            at += payload[at] == 0xEE ? 61 : 15;
        }
        EXPECT_LE(at, payload.size());
    }
    return raw;
}

struct Layout {
    int Channels;
    int Revision;
    bool BigEndian;
};

// Every header form and revision, 1 to 6 channels; chunks of whole frames and of a few odd sizes
// (whose last frame is partial and whose dropped samples still move the history).
TEST(XaEncoder, StreamsDecodeToTheReconstructionBitForBit)
{
    const Layout layouts[] = {{1, 0, false}, {2, 1, true}, {2, 3, true}, {3, 2, false}, {6, 3, true}, {5, 0, true}};
    for (const char* kind : {"chord", "noise", "sweep", "clicks", "extremes"}) {
        for (const Layout& layout : layouts) {
            for (Quality q : {Quality::Fast, Quality::Best}) {
                SCOPED_TRACE(std::string(kind) + " channels " + std::to_string(layout.Channels) + " revision " +
                             std::to_string(layout.Revision) + (q == Quality::Best ? " best" : " fast"));
                const EncoderSettings settings{layout.Channels, layout.Revision, layout.BigEndian, q};
                const Pcm pcm = Signal(kind, layout.Channels, 4000);
                const Coded coded = CodeAndDecode(settings, pcm, {1288, 1260, 1, 30, 700});
                ASSERT_EQ(coded.Decoded.size(), pcm.size());
                EXPECT_EQ(coded.Decoded, coded.Reconstruction);
                EXPECT_GT(Snr(pcm, coded.Decoded), std::string(kind) == "noise" ? 14.0 : 20.0);
            }
        }
    }
}

// The chunk layout: N and the offsets in the stream's byte order, each channel's block (below
// revision 2 opening with its starting history) of 15 bytes per ADPCM frame, padded to even.
TEST(XaEncoder, ChunkLayoutFollowsByteOrderAndRevision)
{
    const Pcm pcm = Signal("chord", 2, 28);
    for (const Layout& l : {Layout{2, 0, false}, Layout{2, 3, true}}) {
        XaEncoder encoder({l.Channels, l.Revision, l.BigEndian, Quality::Fast});
        eatest::Bytes payload;
        encoder.EncodeChunk(pcm, payload);
        const auto word = [&](std::size_t at) {
            const std::uint32_t v = ea::LoadLE32(payload.data() + at);
            return l.BigEndian ? ea::ByteSwap32(v) : v;
        };
        const std::uint32_t extra = l.Revision < 2 ? 4 : 0;
        EXPECT_EQ(word(0), 28u);
        EXPECT_EQ(word(4), 0u);
        EXPECT_EQ(word(8), extra + 16);
        EXPECT_EQ(payload.size(), 12 + 2 * (extra + 16));
        EXPECT_EQ(payload[12 + extra + 15], 0);
    }
}

// Where an ADPCM frame cannot follow a loud signal closely enough, best writes a plain frame,
// and the decoder takes its history from it.
TEST(XaEncoder, BestWritesPlainFramesWhereTheyWin)
{
    const Pcm pcm = Signal("noise", 1, 2800);
    Pcm loud(pcm.size());
    for (std::size_t i = 0; i < pcm.size(); ++i)
        loud[i] = (i % 2 == 0) ? 32767 : static_cast<std::int16_t>(pcm[i] > 0 ? -32768 : pcm[i] * 2);
    const EncoderSettings fast{1, 3, true, Quality::Fast};
    const EncoderSettings best{1, 3, true, Quality::Best};
    const Coded f = CodeAndDecode(fast, loud, {2800});
    const Coded b = CodeAndDecode(best, loud, {2800});
    EXPECT_EQ(RawFrames(f.Payloads[0], fast, 2800), 0u);
    EXPECT_GT(RawFrames(b.Payloads[0], best, 2800), 0u);
    EXPECT_EQ(b.Decoded, b.Reconstruction);
    EXPECT_LT(SquaredError(loud, b.Decoded), SquaredError(loud, f.Decoded));
}

// Best searches what fast searches and more: on every test sound its error is no larger.
TEST(XaEncoder, BestIsNeverWorseThanFast)
{
    for (const char* kind : {"chord", "noise", "sweep"}) {
        SCOPED_TRACE(kind);
        const Pcm pcm = Signal(kind, 2, 32000);
        const Coded f = CodeAndDecode({2, 3, true, Quality::Fast}, pcm, {1288, 1260});
        const Coded b = CodeAndDecode({2, 3, true, Quality::Best}, pcm, {1288, 1260});
        EXPECT_LE(SquaredError(pcm, b.Decoded), SquaredError(pcm, f.Decoded));
    }
}

// Every vector kernel the processor runs picks the same frames as coding the choices one at a
// time: on ties (silence, clicks), on sound loud enough that errors pass what the vector sums keep
// exactly, at both ends of the range, in a last partial frame, with history carried over.
TEST(XaEncoder, VectorKernelsPickTheSameFramesAsOneAtATime)
{
    using eaxa::ScanKernel;
    bool ran = false;
    for (const ScanKernel kernel : {ScanKernel::Avx2, ScanKernel::Avx512}) {
        if (!eaxa::ScanKernelRuns(kernel))
            continue;
        ran = true;
        for (const char* kind : {"chord", "noise", "loud noise", "sweep", "clicks", "extremes", "silence"}) {
            const Pcm pcm = Signal(kind, 1, 28 * 300 + 13);
            for (const Quality q : {Quality::Fast, Quality::Best}) {
                SCOPED_TRACE(std::string(kind) + (q == Quality::Best ? " best" : " fast") +
                             (kernel == ScanKernel::Avx2 ? " avx2" : " avx512"));
                eaxa::XaFrameSearch vector(q, kernel);
                eaxa::XaFrameSearch scalar(q, ScanKernel::OneAtATime);
                eaxa::XAHistorySlot vectorHistory{1200, -900};
                eaxa::XAHistorySlot scalarHistory = vectorHistory;
                std::size_t at = 0;
                for (const std::size_t size : {28u * 100, 28u * 7 + 5, 28u * 193 + 8}) {
                    const auto chunk = std::span(pcm).subspan(at, size);
                    at += size;
                    std::vector<std::uint8_t> fromVector;
                    std::vector<std::uint8_t> fromScalar;
                    vector.EncodeChannel(chunk, vectorHistory, fromVector);
                    scalar.EncodeChannel(chunk, scalarHistory, fromScalar);
                    ASSERT_EQ(fromVector, fromScalar) << "chunk ending at " << at;
                    ASSERT_EQ(vectorHistory.History1, scalarHistory.History1);
                    ASSERT_EQ(vectorHistory.History2, scalarHistory.History2);
                }
            }
        }
    }
    if (!ran)
        GTEST_SKIP() << "this processor runs no vector kernel";
}

// The side-by-side beams: every path a lane reports decodes, through the decoder's own frame step,
// to the error and end history reported for it; no two paths of a lane end in the same history;
// every kernel reports the same paths in the same slots. The lanes start from histories at and
// near both ends of the range, with every pair and shifts from 0 to 15, on sound quiet and loud
// enough to reach the error cap, in whole frames and a partial one.
TEST(XaEncoder, BeamPathsDecodeToWhatTheBeamReports)
{
    using eaxa::BeamLane;
    using eaxa::ScanKernel;
    const std::vector<BeamLane> lanes = [] {
        std::vector<BeamLane> l;
        const std::int16_t histories[][2] = {{0, 0}, {1200, -900}, {32767, 32767}, {-32768, 32767}, {-5, 3}, {20000, -20000}};
        for (std::size_t n = 0; n < 21; ++n)
            l.push_back({histories[n % 6][0], histories[n % 6][1], static_cast<std::uint8_t>(n % 4), static_cast<std::uint8_t>(n < 19 ? n % 10 : 6 + 3 * (n - 18))});
        return l;
    }();
    const auto traced = [](const eaxa::BeamLanesResult& beams, std::size_t lane, int slot) {
        std::array<eaxa::PackedCodes, 1> codes{};
        const eaxa::BeamPath path{static_cast<int>(lane), slot};
        eaxa::TraceBeamCodes(beams, std::span(&path, 1), codes);
        return codes[0];
    };
    // Each sound with the fewest paths below the error cap it must give: the loud ones put most
    // lanes at the cap.
    const std::pair<const char*, std::size_t> sounds[] = {{"chord", 22}, {"noise", 1}, {"loud noise", 1}, {"extremes", 1}};
    for (const auto& [kind, least] : sounds) {
        const Pcm pcm = Signal(kind, 1, 28 * 3);
        for (int valid : {28, 11}) {
            SCOPED_TRACE(std::string(kind) + " valid " + std::to_string(valid));
            const auto x = std::span(pcm).subspan<28, 28>();
            eaxa::BeamLanesResult reference{};
            eaxa::BeamLanes(ScanKernel::OneAtATime, x, valid, lanes, reference);
            std::size_t paths = 0;
            for (std::size_t l = 0; l < lanes.size(); ++l) {
                for (int slot = 0; slot < eaxa::kBeamPaths; ++slot) {
                    const auto s = static_cast<std::size_t>(slot);
                    if (reference.Error[s][l] == eaxa::kNoBeamPath)
                        continue;
                    ++paths;
                    const eaxa::PackedCodes codes = traced(reference, l, slot);
                    std::array<std::uint8_t, eaxa::kAdpcmFrameBytes> frame{};
                    frame[0] = static_cast<std::uint8_t>(lanes[l].Pair << 4 | lanes[l].Shift);
                    std::copy(codes.begin(), codes.end(), frame.begin() + 1);
                    eaxa::XAHistorySlot history{lanes[l].H1, lanes[l].H2};
                    const auto decoded = eaxa::DecodeOneFrame(frame.data(), history);
                    std::int64_t error = 0;
                    for (int i = 0; i < valid; ++i) {
                        const std::int64_t e = decoded[static_cast<std::size_t>(i)] - x[static_cast<std::size_t>(i)];
                        error += e * e;
                    }
                    EXPECT_EQ(error, reference.Error[s][l]) << "lane " << l << " slot " << slot;
                    EXPECT_EQ(history.History1, reference.H1[s][l]) << "lane " << l << " slot " << slot;
                    EXPECT_EQ(history.History2, reference.H2[s][l]) << "lane " << l << " slot " << slot;
                    for (int other = 0; other < slot; ++other) {
                        const auto o = static_cast<std::size_t>(other);
                        EXPECT_FALSE(reference.Error[o][l] < eaxa::kNoBeamPath && reference.H1[o][l] == reference.H1[s][l] &&
                                     reference.H2[o][l] == reference.H2[s][l])
                            << "lane " << l << " slots " << other << " and " << slot;
                    }
                }
            }
            EXPECT_GE(paths, least);
            for (const ScanKernel kernel : {ScanKernel::Avx2, ScanKernel::Avx512}) {
                if (!eaxa::ScanKernelRuns(kernel))
                    continue;
                eaxa::BeamLanesResult vector{};
                eaxa::BeamLanes(kernel, x, valid, lanes, vector);
                for (int slot = 0; slot < eaxa::kBeamPaths; ++slot) {
                    const auto s = static_cast<std::size_t>(slot);
                    for (std::size_t l = 0; l < lanes.size(); ++l) {
                        ASSERT_EQ(vector.Error[s][l], reference.Error[s][l]) << "kernel " << int(kernel) << " lane " << l;
                        if (reference.Error[s][l] == eaxa::kNoBeamPath)
                            continue;
                        ASSERT_EQ(vector.H1[s][l], reference.H1[s][l]) << "kernel " << int(kernel) << " lane " << l;
                        ASSERT_EQ(vector.H2[s][l], reference.H2[s][l]) << "kernel " << int(kernel) << " lane " << l;
                        ASSERT_EQ(traced(vector, l, slot), traced(reference, l, slot)) << "kernel " << int(kernel) << " lane " << l;
                    }
                }
            }
        }
    }
}

TEST(XaEncoder, RefusesSettingsOutOfRange)
{
    for (const EncoderSettings& s : {EncoderSettings{0, 3, true, Quality::Fast}, EncoderSettings{7, 3, true, Quality::Fast},
                                     EncoderSettings{2, 4, true, Quality::Fast}, EncoderSettings{2, -1, true, Quality::Fast}})
        EXPECT_THROW(XaEncoder{s}, eaxa::EncoderError);
    XaEncoder stereo({2, 3, true, Quality::Fast});
    eatest::Bytes payload;
    EXPECT_THROW(stereo.EncodeChunk(Pcm(3), payload), eaxa::EncoderError);
}

// A chunk of no samples: the count 0, no frames, the history untouched.
TEST(XaEncoder, EmptyChunk)
{
    XaEncoder encoder({2, 3, true, Quality::Best});
    eatest::Bytes payload;
    encoder.EncodeChunk(Signal("chord", 2, 100), payload);
    const auto before = std::vector(encoder.History().begin(), encoder.History().end());
    encoder.EncodeChunk({}, payload);
    EXPECT_EQ(payload, (eatest::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(encoder.History()[1].History1, before[1].History1);
}

// The real movies' sound, decoded and coded again with the same chunk sizes, gives back the same
// PCM: the original frames are among the candidates, so the search finds them or their equal.
TEST(XaEncoder, RealMovieSoundCodesBackToItself)
{
    const auto movie = eatest::SharedSamples() / "THX_logo.vp6";
    if (!std::filesystem::exists(movie))
        GTEST_SKIP() << "no real movies";
    const eatest::Bytes file = eatest::ReadFile(movie);
    Decoder original({2, 3, true});
    std::vector<Pcm> chunks;
    for (std::size_t at = 0; at + 8 <= file.size();) {
        const ea::ChunkHeader head = ea::ChunkHeader::Load(file.data() + at);
        if (head.size < 8 || head.size > file.size() - at)
            break;
        if (head.id == ea::kSCDl) {
            chunks.push_back(original.Decode(std::span(file).subspan(at + 8, head.size - 8)));
        }
        at += head.size;
    }
    ASSERT_EQ(chunks.size(), 125u);
    for (Quality q : {Quality::Fast, Quality::Best}) {
        XaEncoder encoder({2, 3, true, q});
        Decoder decoder({2, 3, true});
        std::size_t differing = 0;
        for (const Pcm& chunk : chunks) {
            eatest::Bytes payload;
            encoder.EncodeChunk(chunk, payload);
            differing += decoder.Decode(payload) != chunk;
        }
        EXPECT_EQ(differing, 0u) << (q == Quality::Best ? "best" : "fast");
    }
}

} // namespace

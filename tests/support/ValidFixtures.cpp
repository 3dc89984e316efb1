// The valid fixtures of the robustness tests and the fuzz seeds.
#include "support/ValidFixtures.h"

#include "support/EaStream.h"
#include "support/FrameBuilder.h"
#include "support/Mp3Repack.h"
#include "codec/layer3/Layer3Decoder.h"

#include <algorithm>
#include <cmath>

namespace eatest {

namespace {

using eatest::AviRecipe;
using Pcm = std::vector<std::int16_t>;

// A chunk with no frame, no key mark and no samples. eatest::Chunk builds it, adding a pad byte
// when pad asks for one.
EaPart Part(const std::string& id, const Bytes& payload, bool pad)
{
    return {id, eatest::Chunk(id, payload, pad), {}, false, {}};
}

EaPart FramePart(std::size_t number, std::size_t size, bool key, bool pad)
{
    // The id marks key frames (MV0K) and other frames (MV0F). Frame keeps the same payload that
    // goes into the chunk, for comparison with the AVI.
    EaPart p = Part(key ? "MV0K" : "MV0F", eatest::FakeFrame(number, size, key), pad);
    p.Frame = eatest::FakeFrame(number, size, key);
    p.Key = key;
    return p;
}

Bytes Count(std::uint32_t n, bool bigEndian)
{
    Bytes b;
    // A big-endian count is byte-swapped before the little-endian write, so its bytes come out
    // high first.
    eatest::AppendLE32(b, bigEndian ? ea::ByteSwap32(n) : n);
    return b;
}

Pcm Tone(std::size_t frames, int channels)
{
    Pcm pcm(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(7000 * std::sin(0.07 * static_cast<double>(i)) + 900 * std::cos(1.3 * static_cast<double>(i)));
    return pcm;
}

// The SCHl, SCCl and SCDl parts of an EA-XA stream of `chunks` chunks, each with its samples.
struct XaParts {
    EaPart Header;
    EaPart Count;
    std::vector<EaPart> Data;
};

XaParts EncodeXa(const eatest::EaxaStreamOptions& o, std::size_t chunks, bool pad)
{
    // perChunk counts interleaved values, not frames: 60 samples per chunk in stereo is 120
    // values.
    const std::size_t perChunk = static_cast<std::size_t>(o.SamplesPerChunk) * static_cast<std::size_t>(o.Channels);
    const Pcm tone = Tone(chunks * static_cast<std::size_t>(o.SamplesPerChunk), o.Channels);
    // payloads come from the tone, and the expected output comes from decoding the same tone.
    // Chunk i is given decoded values [i·perChunk, (i+1)·perChunk); for mono with 90 per chunk,
    // chunk 1 gets [90, 180).
    const std::vector<Bytes> payloads = eatest::EncodeEaxaChunks(o, tone);
    const Pcm decoded = eatest::EaxaExpectedPcm(o, tone);
    // The header is given the frame count (values / channels). With Gstr set, the SCCl count is
    // written big-endian.
    XaParts x{Part("SCHl", eatest::EaxaStreamHeader(o, static_cast<std::uint32_t>(tone.size() / static_cast<std::size_t>(o.Channels))), pad),
              Part("SCCl", Count(static_cast<std::uint32_t>(chunks), o.Gstr), pad), {}};
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        EaPart d = Part("SCDl", payloads[i], pad);
        d.Pcm.assign(decoded.begin() + static_cast<std::ptrdiff_t>(i * perChunk),
                     decoded.begin() + static_cast<std::ptrdiff_t>((i + 1) * perChunk));
        x.Data.push_back(std::move(d));
    }
    return x;
}

EaFixture AudioStream(const std::string& name, const eatest::EaxaStreamOptions& o, std::size_t chunks, bool withLoop)
{
    XaParts x = EncodeXa(o, chunks, true);
    EaFixture f{.Name = name, .Parts = {x.Header, x.Count}, .Movie = false, .DecodableAudio = true,
                .Channels = o.Channels, .Revision = o.Revision, .BigEndian = o.Gstr, .SampleRate = o.SampleRate};
    for (std::size_t i = 0; i < x.Data.size(); ++i) {
        f.Parts.push_back(x.Data[i]);
        // One SCLl chunk follows the first data chunk only when withLoop is set.
        if (withLoop && i == 0)
            f.Parts.push_back(Part("SCLl", Bytes{1, 2, 3}, true)); // read over by spoolcat
    }
    // An empty SCEl ends every stream fixture.
    f.Parts.push_back(Part("SCEl", {}, true));
    return f;
}

EaPart MovieHeaderPart(std::uint32_t frames, bool pad)
{
    return Part("MVhd", eatest::MovieHeader(64, 48, frames, 64, 15, 1), pad);
}

// The order most movies have: the count before the first frame, pad bytes after odd chunks.
EaFixture MovieCountFirst()
{
    eatest::EaxaStreamOptions o;
    o.Channels = 2;
    o.Revision = 2;
    o.SamplesPerChunk = 40;
    XaParts x = EncodeXa(o, 2, true);
    return {.Name = "movie-count-first",
            .Parts = {MovieHeaderPart(2, true), x.Header, x.Count, FramePart(0, 5, true, true), x.Data[0],
                      FramePart(1, 8, false, true), x.Data[1], Part("SCEl", {}, true)},
            .Movie = true, .DecodableAudio = true, .Channels = 2, .Revision = 2};
}

// The order and the unpadded chunks of the movie builder: the count after the first frame.
EaFixture MovieBuilderOrder()
{
    eatest::EaxaStreamOptions o;
    o.Gstr = true;
    o.Revision = 3;
    o.CodecItem = false;
    o.SamplesPerChunk = 56;
    XaParts x = EncodeXa(o, 2, false);
    return {.Name = "movie-builder-order",
            .Parts = {MovieHeaderPart(3, false), x.Header, FramePart(0, 7, true, false), x.Count,
                      FramePart(1, 3, false, false), x.Data[0], FramePart(2, 10, false, false), x.Data[1],
                      Part("SCEl", {}, false)},
            .Movie = true, .DecodableAudio = true, .Revision = 3, .BigEndian = true};
}

EaFixture MovieVideoOnly()
{
    // No audio and DecodableAudio false, so frames are not held back for an SCCl count. The JUNK
    // chunk sits between two frames.
    return {.Name = "movie-video-only",
            .Parts = {MovieHeaderPart(3, true), FramePart(0, 12, true, true), Part("JUNK", Bytes(6, 0xAB), true),
                      FramePart(1, 9, false, true), FramePart(2, 4, false, true)},
            .Movie = true};
}

EaFixture MovieCodec7()
{
    // The SCDl payload is filler, and the header's codec is one spoolcat reports with HeaderLine
    // rather than decoding.
    return {.Name = "movie-codec7",
            .Parts = {MovieHeaderPart(2, true), Part("SCHl", eatest::PtHeader({{0x82, 1, 1}, {0xA0, 7, 1}}), true),
                      Part("SCCl", Count(1, false), true), FramePart(0, 6, true, true),
                      Part("SCDl", Bytes(21, 0x5A), true), FramePart(1, 11, false, true), Part("SCEl", {}, true)},
            .Movie = true, .HeaderLine = "unsupp audio type = 7\n"};
}

// Codec 23: silent granules whose output a PCM block replaces whole, so that each sample says
// where it stands in the stream: left i and right -i at position i, counted before the 1105
// samples of the decoder's start delay are dropped.
XaParts EncodeStampedMpeg(int channels, const std::vector<int>& granulesPerChunk)
{
    eatest::StreamLayout layout;
    layout.granulesPerChunk = granulesPerChunk;
    int granules = 0;
    for (int g : granulesPerChunk)
        granules += g;
    // The granule counts are summed so that the stamped signal is long enough for every chunk of
    // the layout.
    const eatest::ScdlPayloads chunks = eatest::SplitIntoChunks(eatest::Stamped(channels, 0, granules), layout);
    XaParts x{Part("SCHl", eatest::BuildAudioHeader(false, channels, 44100, chunks.totalSamples), true),
              Part("SCCl", Count(static_cast<std::uint32_t>(chunks.payloads.size()), false), true), {}};
    // Positions start at the decoder's start delay. Each payload begins with its sample count as
    // LE32, so a first chunk of N samples expects left values kStartDelay .. kStartDelay+N-1, and
    // the right channel gets their negatives.
    int position = layer3::kStartDelay;
    for (const Bytes& payload : chunks.payloads) {
        EaPart d = Part("SCDl", payload, true);
        for (std::uint32_t i = 0; i < ea::LoadLE32(payload.data()); ++i, ++position)
            for (int c = 0; c < channels; ++c)
                d.Pcm.push_back(static_cast<std::int16_t>(c == 0 ? position : -position));
        x.Data.push_back(std::move(d));
    }
    return x;
}

EaFixture MpegStream()
{
    // Three chunks of 3, 2 and 2 granules in mono.
    XaParts x = EncodeStampedMpeg(1, {3, 2, 2});
    return {.Name = "mpeg-mono", .Parts = {x.Header, x.Count, x.Data[0], x.Data[1], x.Data[2], Part("SCEl", {}, true)},
            .Movie = false, .DecodableAudio = true, .SampleRate = 44100, .Codec = 23};
}

EaFixture MpegMovie()
{
    XaParts x = EncodeStampedMpeg(2, {3, 2});
    return {.Name = "movie-mpeg-stereo",
            .Parts = {MovieHeaderPart(2, true), x.Header, x.Count, FramePart(0, 9, true, true), x.Data[0],
                      FramePart(1, 6, false, true), x.Data[1], Part("SCEl", {}, true)},
            .Movie = true, .DecodableAudio = true, .Channels = 2, .SampleRate = 44100, .Codec = 23};
}

// Six frames of these sizes (odd and empty ones among them), key frames 0 and 3.
const std::vector<std::size_t> kFrameSizes = {41, 17, 1, 33, 0, 9};
const std::vector<bool> kKeys = {true, false, false, true, false, false};

// Frame i takes kFrameSizes[i] and keys[i], so frames can be at most 6 (and at most keys.size()).
// With PcmStream, each video chunk is followed by a PCM chunk.
MuxFixture Mux(const std::string& name, AviRecipe recipe, std::size_t frames, std::vector<eatest::EaChunk> audio,
               const std::vector<bool>& keys = kKeys)
{
    MuxFixture m{name, std::move(recipe), {}, std::move(audio)};
    for (std::size_t i = 0; i < frames; ++i) {
        m.Recipe.Movi.push_back(eatest::VideoChunk(m.Recipe, eatest::FakeFrame(i, kFrameSizes[i], keys[i]), keys[i]));
        // Frames mirrors the video payloads exactly, key marks included; the movie is expected to
        // hold these.
        m.Frames.push_back({eatest::FakeFrame(i, kFrameSizes[i], keys[i]), keys[i]});
        if (m.Recipe.PcmStream)
            m.Recipe.Movi.push_back(eatest::PcmChunk(m.Recipe, 20 + i));
    }
    return m;
}

} // namespace

Bytes EaFixture::File() const
{
    Bytes file;
    // The file is the chunks joined in order, pad bytes included.
    for (const EaPart& p : Parts)
        eatest::Append(file, p.Chunk);
    return file;
}

std::vector<std::size_t> EaFixture::Boundaries() const
{
    // A running sum of chunk lengths: chunks of 12 and 8 bytes give {0, 12, 20}.
    std::vector<std::size_t> at{0};
    for (const EaPart& p : Parts)
        at.push_back(at.back() + p.Chunk.size());
    return at;
}

std::vector<EaFixture> EaFixtures()
{
    // mono keeps the option defaults except 90 samples per chunk. stereo is big-endian (Gstr),
    // revision 3, and at 16000 Hz.
    eatest::EaxaStreamOptions mono;
    mono.SamplesPerChunk = 90;
    eatest::EaxaStreamOptions stereo;
    stereo.Channels = 2;
    stereo.Gstr = true;
    stereo.Revision = 3;
    stereo.PcmFrameEvery = 3;
    stereo.SamplesPerChunk = 60;
    stereo.SampleRate = 16000;
    return {AudioStream("xa-mono-pt", mono, 3, false), AudioStream("xa-stereo-gstr", stereo, 2, true),
            MovieCountFirst(), MovieBuilderOrder(), MovieVideoOnly(), MovieCodec7(), MpegStream(), MpegMovie()};
}

Bytes MuxFixture::ExpectedMovie() const
{
    ea::MovieHeader h;
    h.CodecTag = Recipe.Handler;
    h.FrameWidth = Recipe.Width;
    h.FrameHeight = Recipe.Height;
    // The header is built from the recipe and the kept frames. MaxFrameSize is the largest frame,
    // 41 for the six kFrameSizes.
    h.FrameCount = static_cast<std::uint32_t>(Frames.size());
    for (const eatest::Frame& f : Frames)
        h.MaxFrameSize = std::max(h.MaxFrameSize, static_cast<std::uint32_t>(f.Data.size()));
    h.FrameRate = Recipe.Rate;
    h.FrameScale = Recipe.Scale;
    return eatest::ExpectedMovie(h, Frames, Audio);
}

std::vector<MuxFixture> MuxFixtures()
{
    MuxFixture records = Mux("rec-lists-and-junk", AviRecipe{.PcmStream = true, .Junk = true, .RecLists = true}, 6,
                             eatest::MakeAudioStream(8, ea::kPT00));
    // Inserted at index 2, after frame 0's video and PCM chunks. It is not in Frames, so the
    // expected movie leaves it out.
    records.Recipe.Movi.insert(records.Recipe.Movi.begin() + 2,
                               eatest::MoviChunk{ea::MakeFourCC("ix00"), Bytes(24, 7), 0, false});
    // AvixStarts counts movi chunks, and with PCM each frame takes two, so 4 and 8 are where
    // frames 2 and 4 begin.
    return {Mux("plain-with-pcm", AviRecipe{.PcmStream = true}, 6, eatest::MakeAudioStream(4)),
            Mux("video-only", AviRecipe{}, 3, {}), std::move(records),
            Mux("audio-stream-first", AviRecipe{.PcmStream = true, .AudioStreamFirst = true}, 4,
                eatest::MakeAudioStream(2)),
            // Frames 0-1, 2-3 and 4-5 in three RIFF parts, a key frame in each.
            Mux("opendml-three-parts", AviRecipe{.PcmStream = true, .AvixStarts = {4, 8}}, 6,
                eatest::MakeAudioStream(2), {true, false, false, true, true, false})};
}

} // namespace eatest

// The stream around the EA-XA frames: chunk pacing by video frame as the real movies do it, the
// chunks in order and padded to 4, the header the real movies carry, and streams that spoolcat
// and ffmpeg both decode, to the same samples.
#include "encode/ChunkPacer.h"
#include "encode/EaxaStreamEncoder.h"

#include "support/Command.h"
#include "support/EaMovie.h"
#include "support/Files.h"
#include "support/ScratchDir.h"
#include "support/RiffWalker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

using ea::encode::ChunkPacer;
using ea::encode::EaxaStreamEncoder;
using ea::encode::MemorySource;
using ea::encode::StreamSettings;
using Pcm = std::vector<std::int16_t>;

const std::string kSpoolcat = SPOOLCAT_EXE;

// The real THX_logo's chunk sizes at 32000 Hz and 25 fps (its movie header says 819175/32767).
TEST(ChunkPacer, FollowsTheRealMoviesPattern)
{
    const std::vector<std::uint64_t> thx{1288, 1288, 1288, 1260, 1288, 1288, 1260, 1288, 1288, 1288, 1260, 1288};
    for (const auto& [rate, scale] : {std::pair{25u, 1u}, std::pair{819175u, 32767u}}) {
        ChunkPacer pacer(32000, rate, scale);
        std::vector<std::uint64_t> got;
        for (std::size_t i = 0; i < thx.size(); ++i)
            got.push_back(pacer.Next());
        EXPECT_EQ(got, thx);
    }
    EXPECT_EQ(ChunkPacer::ChunkCount(160000, 32000, 25, 1), 125u);  // THX_logo: 125 SCDl
    EXPECT_EQ(ChunkPacer::ChunkCount(101431, 32000, 25, 1), 80u);   // ealogo
    EXPECT_EQ(ChunkPacer::ChunkCount(497545, 32000, 25, 1), 389u);  // Scene16
}

// Whole 28-sample frames, the running total at or above rate x time and less than a frame past it.
TEST(ChunkPacer, StaysWithinOneFrameOfTheClock)
{
    const struct {
        std::uint32_t Rate, FrameRate, FrameScale;
    } cases[] = {{44100, 30000, 1001}, {22050, 15, 1}, {48000, 24, 1}, {11025, 60, 1}, {32000, 819175, 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + " Hz at " + std::to_string(c.FrameRate) + "/" + std::to_string(c.FrameScale));
        ChunkPacer pacer(c.Rate, c.FrameRate, c.FrameScale);
        std::uint64_t total = 0;
        for (std::uint64_t k = 1; k <= 5000; ++k) {
            const std::uint64_t n = pacer.Next();
            ASSERT_EQ(n % 28, 0u);
            ASSERT_GT(n, 0u);
            total += n;
            // due = k * Rate * FrameScale / FrameRate, compared without rounding (fits 64 bits here).
            const auto due = std::uint64_t{k} * c.Rate * c.FrameScale;
            const auto have = std::uint64_t{total} * c.FrameRate;
            ASSERT_GE(have, due) << k;
            ASSERT_LT(have, due + std::uint64_t{28} * c.FrameRate) << k;
        }
    }
    EXPECT_THROW(ChunkPacer(8000, 1000, 1), ea::encode::PacingError); // 8 samples a frame
    EXPECT_THROW(ChunkPacer(44100, 0, 1), ea::encode::PacingError);
    EXPECT_THROW(ChunkPacer(48000, 1, 10), ea::encode::PacingError);  // 10 s a frame
}

Pcm Chord(int channels, std::size_t frames, int rate)
{
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 200);
    Pcm pcm(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        const double t = static_cast<double>(i / static_cast<std::size_t>(channels)) / rate;
        double v = noise(random);
        for (double f : {261.6, 329.6, 392.0})
            v += 6000 * std::sin(2 * std::numbers::pi * f * (1 + 0.003 * static_cast<double>(i % static_cast<std::size_t>(channels))) * t);
        pcm[i] = static_cast<std::int16_t>(std::lround(v));
    }
    return pcm;
}

eatest::Bytes Encode(const Pcm& pcm, int channels, int rate, const StreamSettings& settings)
{
    MemorySource source(pcm, channels, rate);
    EaxaStreamEncoder encoder(source, settings);
    eatest::Bytes out;
    for (auto chunk = encoder.NextChunk(); !chunk.empty(); chunk = encoder.NextChunk())
        out.insert(out.end(), chunk.begin(), chunk.end());
    EXPECT_EQ(encoder.SamplesDone(), pcm.size() / static_cast<std::size_t>(channels));
    return out;
}

// SCHl with the real movies' kind of header, SCCl with the count, the paced SCDl, SCEl; every
// size a multiple of 4 and the file nothing but these chunks.
TEST(EaxaStream, ChunksAsTheRealMoviesHaveThem)
{
    const Pcm pcm = Chord(2, 32000 + 5, 32000);
    const eatest::Bytes file = Encode(pcm, 2, 32000, {});
    std::size_t at = 0;
    std::vector<ea::FourCC> ids;
    std::vector<std::uint32_t> counts;
    while (at + 8 <= file.size()) {
        const ea::ChunkHeader head = ea::ChunkHeader::Load(file.data() + at);
        ASSERT_EQ(head.size % 4, 0u);
        ASSERT_LE(head.size, file.size() - at);
        ids.push_back(head.id);
        if (head.id == ea::kSCDl)
            counts.push_back(ea::ByteSwap32(ea::LoadLE32(file.data() + at + 8)));
        if (head.id == ea::kSCCl) {
            EXPECT_EQ(head.size, 12u);
            EXPECT_EQ(ea::ByteSwap32(ea::LoadLE32(file.data() + at + 8)), 26u);
        }
        if (head.id == ea::kSCHl) {
            // GSTR, 4 bytes, 0xFD, revision 3, 32005 samples, 2 channels, 32000 Hz, end; no codec item.
            const eatest::Bytes want{'G', 'S', 'T', 'R', 1, 0, 0, 0, 0xFD, 0x80, 1, 3, 0x85, 2, 0x7D, 0x05,
                                     0x82, 1, 2, 0x84, 2, 0x7D, 0x00, 0xFF};
            EXPECT_EQ(eatest::Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                    file.begin() + static_cast<std::ptrdiff_t>(at + 8 + want.size())),
                      want);
        }
        at += head.size;
    }
    EXPECT_EQ(at, file.size());
    ASSERT_EQ(ids.size(), 29u);
    EXPECT_EQ(ids.front(), ea::kSCHl);
    EXPECT_EQ(ids[1], ea::kSCCl);
    EXPECT_EQ(ids.back(), ea::kSCEl);
    ASSERT_EQ(counts.size(), 26u);
    EXPECT_EQ(counts[0], 1288u);
    EXPECT_EQ(counts[3], 1260u);
    EXPECT_EQ(counts[24], 32004u - 30744u); // 25 chunks run to 32004, the first multiple of 28 past 32000
    EXPECT_EQ(counts.back(), 1u);           // the last takes what is left
}

// Plain 0xEE frames in a GSTR revision-3 stream, found through each chunk's channel offsets.
std::size_t PlainFrames(const eatest::Bytes& file, std::size_t channels)
{
    std::size_t plain = 0;
    for (const eatest::EaChunk& c : eatest::ReadEaChunks(file)) {
        if (c.Id != ea::kSCDl)
            continue;
        const std::uint32_t n = ea::ByteSwap32(ea::LoadLE32(c.Payload.data()));
        for (std::size_t ch = 0; ch < channels; ++ch) {
            std::size_t at = 4 + 4 * channels + ea::ByteSwap32(ea::LoadLE32(c.Payload.data() + 4 + 4 * ch));
            for (std::uint32_t f = 0; f < (n + 27) / 28; ++f) {
                plain += c.Payload.at(at) == 0xEE;
                at += c.Payload[at] == 0xEE ? 61 : 15;
            }
        }
    }
    return plain;
}

// spoolcat decodes our streams to the input's length and close to it; ffmpeg (as adpcm_ea_r3 and
// the PT kinds) to the same samples, in every header form, with and without plain frames.
TEST(EaxaStream, SpoolcatAndFfmpegDecodeTheSameSamples)
{
    if (!eatest::HaveProgram("ffmpeg"))
        GTEST_SKIP() << "no ffmpeg";
    eatest::ScratchDir dir;
    struct Case {
        const char* Name;
        int Channels;
        StreamSettings Settings;
        bool Loud; // a signal where best writes plain frames
    };
    StreamSettings pt1;
    pt1.Marker = ea::HeaderMarker::PT;
    pt1.Revision = 1;
    pt1.FrameRate = 30000;
    pt1.FrameScale = 1001;
    StreamSettings fast;
    fast.Search = eaxa::Quality::Fast;
    const Case cases[] = {{"gstr3-best", 2, {}, false}, {"gstr3-fast", 1, fast, false}, {"pt1", 2, pt1, false}, {"gstr3-plain", 2, {}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Pcm pcm = Chord(c.Channels, 20000, 32000);
        if (c.Loud)
            for (std::size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = static_cast<std::int16_t>((i / 2) % 2 == 0 ? 32767 : std::max(-32768, pcm[i] * 4 - 8000));
        const eatest::Bytes stream = Encode(pcm, c.Channels, 32000, c.Settings);
        eatest::WriteFile(dir / "s.asf", stream);
        if (c.Settings.Marker == ea::HeaderMarker::GSTR) {
            EXPECT_EQ(PlainFrames(stream, static_cast<std::size_t>(c.Channels)) > 0, c.Loud);
        }
        const auto run = eatest::Run(kSpoolcat + " s.asf");
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const eatest::Bytes wav = eatest::ReadFile(dir / "s.wav");
        const auto data = eatest::FindChunk(wav, 12, wav.size(), "data");
        ASSERT_TRUE(data);
        const Pcm ours = eatest::Samples(std::span(wav).subspan(data->Offset, data->Size));
        ASSERT_EQ(ours.size(), pcm.size());
        double signal = 0;
        double noise = 0;
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            signal += static_cast<double>(pcm[i]) * pcm[i];
            noise += (static_cast<double>(pcm[i]) - ours[i]) * (static_cast<double>(pcm[i]) - ours[i]);
        }
        EXPECT_GT(10 * std::log10(signal / noise), c.Loud ? 15.0 : 30.0);
        const auto ff = eatest::Run("ffmpeg -v error -i s.asf -f s16le -");
        ASSERT_EQ(ff.ExitCode, 0) << ff.Err;
        const Pcm theirs = eatest::Samples(eatest::Bytes(ff.Out.begin(), ff.Out.end()));
        // Every chunk but the last holds whole frames; ffmpeg leaves out the last one's part-frame.
        const std::size_t whole = pcm.size() / static_cast<std::size_t>(c.Channels) / 28 * 28 * static_cast<std::size_t>(c.Channels);
        ASSERT_EQ(theirs.size(), whole);
        EXPECT_TRUE(std::equal(theirs.begin(), theirs.end(), ours.begin()));
    }
}

TEST(EaxaStream, RefusesWhatTheStreamCannotCarry)
{
    const Pcm seven(70);
    MemorySource sevenChannels(seven, 7, 22050);
    EXPECT_THROW(EaxaStreamEncoder(sevenChannels, {}), ea::encode::StreamError);
    const Pcm mono(100);
    MemorySource slow(mono, 1, 100);
    EXPECT_THROW(EaxaStreamEncoder(slow, {}), ea::encode::StreamError); // 4 samples a frame at 25 fps
}

} // namespace

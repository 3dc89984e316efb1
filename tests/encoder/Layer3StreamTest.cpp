// Codec-23 streams from the built-in encoder: lame's frames repacked into EA granules inside the
// same chunk layout as the EA-XA streams, decoded by our decoder within 1 of mpg123's decode of
// the very MP3 lame made; the chunks paced by the video frames in whole granules; the repacking
// itself indifferent to how the MP3 bytes arrive.
#include "encode/ChunkPacer.h"
#include "encode/LameEncoder.h"
#include "encode/Layer3Rates.h"
#include "encode/Layer3StreamEncoder.h"
#include "encode/Mp3Repacker.h"

#include "codec/layer3/EaStreamDecoder.h"
#include "ea/AudioHeader.h"
#include "ea/ByteOrder.h"
#include "ea/Container.h"

#include "OutsideReference.h"
#include "support/Command.h"
#include "support/Files.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

using ea::encode::ChunkPacer;
using ea::encode::Layer3StreamEncoder;
using ea::encode::MemorySource;
using ea::encode::StreamSettings;
using Pcm = std::vector<std::int16_t>;

constexpr std::uint64_t kGranule = 576;
constexpr std::uint64_t kStartDelay = 1105;

// A chord with noise, a click every 0.3 s (short blocks) and, in the second channel, a phase
// offset so that joint stereo has both sides to code.
Pcm Signal(int channels, std::size_t frames, int rate)
{
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 300);
    Pcm pcm(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c) {
            double v = noise(random);
            for (double f : {220.0, 277.2, 329.6, 1760.0})
                v += 4000 * std::sin(2 * std::numbers::pi * f * t + static_cast<double>(c));
            if (i % static_cast<std::size_t>(rate * 3 / 10) < 40)
                v += 20000;
            pcm[i * static_cast<std::size_t>(channels) + c] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
        }
    }
    return pcm;
}

struct Chunk {
    ea::FourCC Id;
    eatest::Bytes Payload;
};

std::vector<Chunk> SplitChunks(const eatest::Bytes& file)
{
    std::vector<Chunk> chunks;
    std::size_t at = 0;
    while (at + ea::ChunkHeader::kBytes <= file.size()) {
        const ea::ChunkHeader head = ea::ChunkHeader::Load(file.data() + at);
        EXPECT_EQ(head.size % 4, 0u);
        EXPECT_GE(head.size, ea::ChunkHeader::kBytes);
        if (head.size < ea::ChunkHeader::kBytes || head.size > file.size() - at)
            break;
        chunks.push_back({head.id, eatest::Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                                 file.begin() + static_cast<std::ptrdiff_t>(at + head.size))});
        at += head.size;
    }
    EXPECT_EQ(at, file.size());
    return chunks;
}

struct Case {
    const char* Name;
    int Channels;
    int Rate;
    std::size_t Frames;
    int Kbps; // 0: the default
    ea::HeaderMarker Marker;
    std::uint32_t FrameRate, FrameScale;
    unsigned Version; // of the EA frames' header byte: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

const Case kCases[] = {
    {"StereoCd25Fps", 2, 44100, 44100 * 2 + 123, 0, ea::HeaderMarker::GSTR, 25, 1, 3},
    {"Mono32kNtsc", 1, 32000, 32000 + 7, 64, ea::HeaderMarker::PT, 30000, 1001, 3},
    {"Stereo48kHighRate", 2, 48000, 48000, 320, ea::HeaderMarker::GSTR, 24, 1, 3},
    {"ShorterThanTheDelay", 2, 44100, 100, 128, ea::HeaderMarker::GSTR, 25, 1, 3},
    {"EndsOnAGranule", 1, 48000, 576 * 3 - 1105, 0, ea::HeaderMarker::PT, 15, 1, 3},
    // MPEG-2: one granule per frame, 8-bit main_data_begin, 9-bit scalefac_compress.
    {"Stereo22050Default", 2, 22050, 22050 * 2 + 77, 0, ea::HeaderMarker::GSTR, 25, 1, 2},
    {"Mono24kLowRate", 1, 24000, 24000 + 3, 32, ea::HeaderMarker::PT, 24, 1, 2},
    {"Stereo16kTopRate", 2, 16000, 16000, 160, ea::HeaderMarker::GSTR, 30000, 1001, 2},
    // MPEG-2.5: at 8000 Hz a video frame (320 samples at 25 fps) is shorter than a granule, so
    // some chunks carry none.
    {"Mono8kDefault", 1, 8000, 8000 * 2 + 51, 0, ea::HeaderMarker::GSTR, 25, 1, 0},
    {"Stereo11025", 2, 11025, 11025 + 400, 40, ea::HeaderMarker::PT, 15, 1, 0},
    {"Stereo12kTopRate", 2, 12000, 12000, 64, ea::HeaderMarker::GSTR, 25, 1, 0},
};

class Layer3Stream : public testing::TestWithParam<Case> {};

// The layout (SCHl with codec 23 and the source's format, SCCl counting the SCDl, SCEl), the
// pacing (whole granules, never more than one granule past rate x time, N summing to the
// length) and the sound: our decoder's output within 1 of mpg123's decode of lame's own MP3
// of the same samples after the same 1105-sample delay.
TEST_P(Layer3Stream, DecodesWithinOneOfMpg123AndFollowsTheFrames)
{
    const Case& c = GetParam();
    const Pcm pcm = Signal(c.Channels, c.Frames, c.Rate);
    StreamSettings settings;
    settings.Codec = ea::kCodecMpeg;
    settings.Bitrate = c.Kbps;
    settings.Marker = c.Marker;
    settings.FrameRate = c.FrameRate;
    settings.FrameScale = c.FrameScale;
    MemorySource source(pcm, c.Channels, c.Rate);
    Layer3StreamEncoder encoder(source, settings);
    eatest::Bytes file;
    for (auto chunk = encoder.NextChunk(); !chunk.empty(); chunk = encoder.NextChunk())
        file.insert(file.end(), chunk.begin(), chunk.end());
    EXPECT_EQ(encoder.SamplesDone(), c.Frames);

    const std::vector<Chunk> chunks = SplitChunks(file);
    ASSERT_GE(chunks.size(), 4u);
    ASSERT_EQ(chunks[0].Id, ea::kSCHl);
    const auto format = ea::LoadAudioHeader(chunks[0].Payload);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->Codec, ea::kCodecMpeg);
    EXPECT_EQ(format->Channels, c.Channels);
    EXPECT_EQ(format->SampleRate, c.Rate);
    EXPECT_EQ(format->SampleCount, static_cast<std::int32_t>(c.Frames));
    EXPECT_EQ(format->Marker, c.Marker);
    ASSERT_EQ(chunks[1].Id, ea::kSCCl);
    const std::uint32_t count = ea::LoadLE32(chunks[1].Payload.data());
    EXPECT_EQ(c.Marker == ea::HeaderMarker::GSTR ? ea::ByteSwap32(count) : count, chunks.size() - 3);
    EXPECT_EQ(chunks.back().Id, ea::kSCEl);

    layer3::EaStreamDecoder decoder;
    Pcm ours;
    Pcm piece;
    std::uint64_t total = 0;
    for (std::size_t k = 2; k + 1 < chunks.size(); ++k) {
        ASSERT_EQ(chunks[k].Id, ea::kSCDl);
        ASSERT_GE(chunks[k].Payload.size(), 12u);
        const std::uint64_t n = ea::LoadLE32(chunks[k].Payload.data());
        total += n;
        if (total < c.Frames) {
            // Whole granules counted from before the delay; not behind the clock, and less than a
            // granule ahead of it (compared as total x FrameRate against k x Rate x FrameScale).
            EXPECT_EQ((total + kStartDelay) % kGranule, 0u) << "chunk " << k - 2;
            const std::uint64_t due = (k - 1) * std::uint64_t(c.Rate) * c.FrameScale;
            EXPECT_GE(total * c.FrameRate, due) << "chunk " << k - 2;
            EXPECT_LT((total + kStartDelay) * c.FrameRate, due + (kStartDelay + kGranule) * c.FrameRate)
                << "chunk " << k - 2;
        }
        if (chunks[k].Payload.size() > 13) {
            // The first EA frame's header byte: version, the rate's index in that version, mono
            // or joint stereo.
            const std::uint8_t h = chunks[k].Payload[13];
            EXPECT_EQ(h >> 6, c.Version) << "chunk " << k - 2;
            EXPECT_EQ(ea::encode::kLayer3SampleRates[h >> 6][(h >> 4) & 3u], c.Rate) << "chunk " << k - 2;
            EXPECT_EQ((h >> 2) & 3u, c.Channels == 1 ? 3u : 1u) << "chunk " << k - 2;
        }
        ASSERT_EQ(decoder.DecodeChunk(chunks[k].Payload, c.Channels, piece), layer3::EaStreamDecoder::Status::Decoded);
        EXPECT_EQ(piece.size(), n * static_cast<std::size_t>(c.Channels));
        ours.insert(ours.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(total, c.Frames);

    if (!eatest::HaveProgram("mpg123"))
        GTEST_SKIP() << "mpg123 is not installed: the decoded sound is not compared";
    ea::encode::LameEncoder lame(c.Channels, c.Rate, encoder.Bitrate());
    eatest::Bytes mp3;
    lame.Encode(pcm, mp3);
    lame.Flush(mp3);
    eatest::ScratchDir dir;
    eatest::WriteFile("lame.mp3", mp3);
    std::vector<float> reference = eatest::Mpg123Decode("lame.mp3");
    const std::size_t wanted = (kStartDelay + c.Frames) * static_cast<std::size_t>(c.Channels);
    ASSERT_GE(reference.size(), wanted) << "lame's frames do not cover the sound";
    reference.resize(wanted);
    const auto d = eatest::CompareWithReference(ours, reference, c.Channels, kStartDelay);
    EXPECT_LE(d.largest, 1) << "at interleaved sample " << d.at;
    // The comparison has sound to compare: the coded chord is there, not silence.
    double energy = 0;
    for (std::int16_t v : ours)
        energy += double(v) * v;
    EXPECT_GT(energy / static_cast<double>(ours.size()), 1e5);
}

INSTANTIATE_TEST_SUITE_P(Cases, Layer3Stream, testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.Name); });

// What a codec-23 stream cannot carry is refused before anything is written.
TEST(Layer3Stream, RefusesWhatItCannotCarry)
{
    const Pcm stereo = Signal(2, 4410, 44100);
    const Pcm three = Signal(3, 4410, 44100);
    const struct {
        const char* What;
        const Pcm* Samples;
        int Channels, Rate, Kbps;
        std::uint32_t ChunkSamples;
        const char* Says;
    } cases[] = {
        {"three channels", &three, 3, 44100, 0, 0, "1 to 2 channels"},
        {"20000 Hz", &stereo, 2, 20000, 0, 0, "22050, 24000, 32000"},
        {"100 kbit/s", &stereo, 2, 44100, 100, 0, "32, 40, 48"},
        {"8 kbit/s at 44100 Hz (MPEG-2 only)", &stereo, 2, 44100, 8, 0, "(MPEG-1): 32, 40"},
        {"192 kbit/s at 22050 Hz (MPEG-1 only)", &stereo, 2, 22050, 192, 0, "(MPEG-2): 8, 16"},
        {"80 kbit/s at 8000 Hz (lame stops at 64)", &stereo, 2, 8000, 80, 0, "(MPEG-2.5): 8, 16, 24, 32, 40, 48, 56 or 64"},
        {"fixed chunk sizes", &stereo, 2, 44100, 0, 1152, "EA-XA only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        MemorySource source(*c.Samples, c.Channels, c.Rate);
        StreamSettings settings;
        settings.Codec = ea::kCodecMpeg;
        settings.Bitrate = c.Kbps;
        settings.ChunkSamples = c.ChunkSamples;
        try {
            Layer3StreamEncoder encoder(source, settings);
            ADD_FAILURE() << "not refused";
        } catch (const ea::encode::StreamError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
        }
    }
    // The encoder itself refuses a bit rate lame would quietly move to another.
    EXPECT_THROW(ea::encode::LameEncoder(1, 11025, 96), ea::encode::LameError);
}

// Granule pacing: the first chunk covers the delay (576 k - 1105), the rest whole granules, the
// chunk count reaching the total.
TEST(Layer3Stream, PacerCountsGranulesFromBeforeTheDelay)
{
    ChunkPacer pacer(44100, 25, 1, ea::encode::kLayer3Blocks);
    // 1764 samples a frame. Due with the delay: 2869 -> 5 granules (2880), 1775 of them delivered;
    // 4633 -> 9 granules; 6397 -> 12 granules.
    EXPECT_EQ(pacer.Next(), 2880u - 1105u);
    EXPECT_EQ(pacer.Next(), 4u * 576u);
    EXPECT_EQ(pacer.Next(), 3u * 576u);
    EXPECT_EQ(ChunkPacer::ChunkCount(1775, 44100, 25, 1, ea::encode::kLayer3Blocks), 1u);
    EXPECT_EQ(ChunkPacer::ChunkCount(1776, 44100, 25, 1, ea::encode::kLayer3Blocks), 2u);
}

// The repacker gives the same EA frames whether the MP3 arrives whole or a few bytes at a time,
// passes over an ID3v2 tag in front, and counts what it repacked.
TEST(Mp3Repacker, SameFramesWhateverThePieces)
{
    const Pcm pcm = Signal(2, 44100, 44100);
    ea::encode::LameEncoder lame(2, 44100, 128);
    eatest::Bytes mp3;
    lame.Encode(pcm, mp3);
    lame.Flush(mp3);

    ea::encode::Mp3Repacker whole;
    whole.Push(mp3);
    ASSERT_GT(whole.Ready(), 70u); // 44100 + 1105 samples and more
    EXPECT_EQ(whole.Channels(), 2);
    EXPECT_EQ(whole.SampleRate(), 44100);
    EXPECT_EQ(whole.Counts().Granules, whole.Ready());
    EXPECT_GT(whole.Counts().ShortBlocks, 0u); // the clicks
    EXPECT_EQ(whole.Counts().FramesWithoutMainData, 0u);
    eatest::Bytes expected;
    whole.Take(whole.Ready(), expected);

    // An ID3v2 tag of 300 bytes (its size in 7-bit bytes) holding a false sync word.
    eatest::Bytes tagged{'I', 'D', '3', 4, 0, 0, 0, 0, 2, 300 - 256 - 10};
    tagged.resize(300, 0);
    tagged[50] = 0xFF;
    tagged[51] = 0xFB;
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    ea::encode::Mp3Repacker pieces;
    eatest::Bytes got;
    for (std::size_t at = 0; at < tagged.size(); at += 7) {
        pieces.Push(std::span(tagged).subspan(at, std::min<std::size_t>(7, tagged.size() - at)));
        pieces.Take(pieces.Ready() > 3 ? pieces.Ready() - 3 : 0, got); // some left waiting
    }
    pieces.Take(pieces.Ready(), got);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(pieces.Counts().Granules, whole.Counts().Granules);
}

// An MP3 cut in front loses the frames whose main data lay before the cut; one whose granules
// claim more bits than there are is refused.
TEST(Mp3Repacker, CutsAndDamage)
{
    const Pcm pcm = Signal(1, 32000, 32000);
    ea::encode::LameEncoder lame(1, 32000, 64);
    eatest::Bytes mp3;
    lame.Encode(pcm, mp3);
    lame.Flush(mp3);

    ea::encode::Mp3Repacker whole;
    whole.Push(mp3);
    std::vector<eatest::Bytes> wholeFrames(whole.Ready());
    for (auto& frame : wholeFrames)
        whole.Take(1, frame);

    // 64 kbit/s at 32000 Hz: 288-byte frames of two granules. From the 10th frame on, the frames
    // whose main data began before it are left out; every other granule is as before.
    ea::encode::Mp3Repacker cut;
    cut.Push(std::span(mp3).subspan(288 * 10));
    const std::size_t lost = 2 * cut.Counts().FramesWithoutMainData;
    ASSERT_EQ(cut.Ready(), wholeFrames.size() - 20 - lost);
    for (std::size_t i = 20 + lost; i < wholeFrames.size(); ++i) {
        eatest::Bytes frame;
        cut.Take(1, frame);
        ASSERT_EQ(frame, wholeFrames[i]) << "granule " << i;
    }

    // The first frame's part2_3_length of granule 0 set to 4095 bits: more than the frame holds.
    eatest::Bytes damaged = mp3;
    damaged[4 + 2] = 0xFF; // 9 bits main_data_begin, 5 private, 4 scfsi, then part2_3_length
    damaged[4 + 3] = 0xFF;
    ea::encode::Mp3Repacker overrun;
    EXPECT_THROW(overrun.Push(damaged), ea::encode::Mp3RepackError);
}

} // namespace

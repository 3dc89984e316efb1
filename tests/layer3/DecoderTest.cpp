// The decoder's EA frames, PCM blocks and delivery across Decode calls and chunks, and the glue
// that turns a chunk into 16-bit PCM: trusted and untrusted counts, frames that do not fit,
// reserved fields and sample-rate changes, channel counts that disagree, and the sample conversion.
#include "support/AllocationCount.h"
#include "support/FrameBuilder.h"
#include "support/Mp3Repack.h"

#include "codec/layer3/EaStreamDecoder.h"
#include "codec/layer3/Layer3Decoder.h"
#include "support/EaStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

namespace {

using eatest::Frames;
using eatest::Ramp;
using eatest::Stamped;
using eatest::StampedFrame;

std::vector<std::uint8_t> Joined(const Frames& frames)
{
    std::vector<std::uint8_t> bytes;
    for (const auto& f : frames)
        bytes.insert(bytes.end(), f.begin(), f.end());
    return bytes;
}

class Stream {
public:
    explicit Stream(int channels) : channels_(channels) { decoder_->Init().Reset(); }

    // One SCDl payload through the glue; the PCM as 16-bit samples.
    std::vector<std::int16_t> Chunk(std::uint32_t n, const Frames& frames)
    {
        return ChunkPayload(eatest::BuildScdlPayload(n, frames));
    }

    std::vector<std::int16_t> ChunkPayload(const std::vector<std::uint8_t>& payload)
    {
        std::vector<std::int16_t> pcm;
        layer3::DecodeEaPayload(*decoder_, payload, channels_, left_, right_, pcm);
        EXPECT_EQ(pcm.size() % static_cast<std::size_t>(channels_), 0u);
        return pcm;
    }

    layer3::Layer3Decoder& Decoder() { return *decoder_; }

private:
    int channels_;
    std::unique_ptr<layer3::Layer3Decoder> decoder_ = std::make_unique<layer3::Layer3Decoder>();
    std::vector<float> left_ = std::vector<float>(layer3::kEaOutSamples);
    std::vector<float> right_ = std::vector<float>(layer3::kEaOutSamples);
};

TEST(Decoder, FourSilentFramesWithAPcmBlock)
{
    Frames frames{eatest::SilentFrame(2, 0), eatest::SilentFrame(2, 1), eatest::SilentFrame(2, 0),
                  eatest::SilentFrame(2, 1)};
    std::vector<std::int16_t> block;
    for (int k = 0; k < 30; ++k)
        block.insert(block.end(), {static_cast<std::int16_t>(100 + k), static_cast<std::int16_t>(-100 - k)});
    eatest::AppendPcmBlock(frames[1], 40, 30, block);

    layer3::Layer3Decoder decoder;
    decoder.Init().Reset();
    const auto bytes = Joined(frames);
    ASSERT_EQ(decoder.SetInput(bytes, 1199), layer3::InputStatus::Accepted);
    std::vector<float> left(2304, 7.0f), right(2304, 7.0f);
    ASSERT_EQ(decoder.Decode({left, right}, 2304), 1199);
    for (int i = 0; i < 1199; ++i) {
        const bool inBlock = i >= 7 && i <= 36;
        ASSERT_EQ(left[static_cast<std::size_t>(i)], inBlock ? 100.0f + static_cast<float>(i - 7) : 0.0f) << i;
        ASSERT_EQ(right[static_cast<std::size_t>(i)], inBlock ? -100.0f - static_cast<float>(i - 7) : 0.0f) << i;
    }
    EXPECT_EQ(decoder.Decode({left, right}, 2304), 0);
}

struct DeliveryCase {
    const char* name;
    std::vector<int> granules;     // per chunk
    std::vector<std::int32_t> n;   // per chunk
    std::int32_t max;              // samples per Decode call
    std::vector<int> firstStamp;   // per chunk: the stamp of its first sample
};

// Each chunk's samples continue the stamps of the granules from its first sample on.
TEST(Decoder, DeliversAcrossCallsAndChunksAfterTheStartDelay)
{
    const DeliveryCase cases[] = {
        {"whole granules", {2, 3}, {47, 1728}, 2304, {1105, 1152}},
        {"small calls", {2, 3}, {47, 1728}, 100, {1105, 1152}},
        {"delay spans two granules and a call", {4, 1}, {1199, 576}, 500, {1105, 2304}},
        {"samples left over are dropped by the next chunk", {2, 2}, {20, 1152}, 2304, {1105, 1152}},
        {"a chunk count beyond its frames", {3}, {5000}, 2304, {1105}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer3::Layer3Decoder decoder;
        decoder.Init().Reset();
        std::vector<float> left(2304), right(2304);
        int granule = 0;
        for (std::size_t chunk = 0; chunk < c.granules.size(); ++chunk) {
            const auto bytes = Joined(Stamped(1, granule, c.granules[chunk]));
            granule += c.granules[chunk];
            ASSERT_EQ(decoder.SetInput(bytes, c.n[chunk]), layer3::InputStatus::Accepted);
            std::vector<float> got;
            while (const std::int32_t k = decoder.Decode({left, right}, c.max)) {
                ASSERT_LE(k, c.max);
                got.insert(got.end(), left.begin(), left.begin() + k);
                ASSERT_TRUE(std::equal(left.begin(), left.begin() + k, right.begin())); // one-channel frames
            }
            const int available = 576 * granule - c.firstStamp[chunk];
            ASSERT_EQ(got.size(), static_cast<std::size_t>(std::min(c.n[chunk], available)));
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], static_cast<float>(c.firstStamp[chunk] + static_cast<int>(i))) << "chunk " << chunk;
        }
    }
}

TEST(Decoder, SetInputRefusesWhileRunningAndShortInput)
{
    layer3::Layer3Decoder decoder;
    decoder.Init().Reset();
    const auto bytes = Joined(Stamped(1, 0, 3));
    const std::array<std::uint8_t, 9> nine{};
    EXPECT_EQ(decoder.SetInput(nine, 100), layer3::InputStatus::TooShort);
    ASSERT_EQ(decoder.SetInput(bytes, 100), layer3::InputStatus::Accepted);
    std::vector<float> left(2304);
    ASSERT_EQ(decoder.Decode({left, {}}, 10), 10);
    EXPECT_EQ(decoder.SetInput(bytes, 5), layer3::InputStatus::StillRunning);
    EXPECT_EQ(decoder.SetInput(nine, 5), layer3::InputStatus::StillRunning);
    // The running input goes on where it stood.
    ASSERT_EQ(decoder.Decode({left, {}}, 2304), 90);
    EXPECT_EQ(left[0], 1115.0f);
}

TEST(Decoder, DecodingAllocatesNothing)
{
    // Granules through every stage: long blocks with Huffman data, a mixed short block, middle/side
    // (MPEG-1), and intensity stereo with middle/side at the lower rates (MPEG-2, MPEG 2.5).
    for (const std::uint8_t header : {std::uint8_t{0xC6}, std::uint8_t{0x97}, std::uint8_t{0x27}}) {
        SCOPED_TRACE(testing::Message() << "header byte 0x" << std::hex << int{header});
        std::vector<eatest::ChannelPart> channels(2);
        for (auto& channel : channels) {
            channel.side.bigValues = 100;
            channel.side.globalGain = 200;
            channel.side.tableSelect = {1, 1, 1};
            for (int i = 0; i < 100; ++i)
                channel.data.PutCode(i % 2 ? "000" : "01"); // (1, 1) with two signs, (1, 0) with one
            channel.data.Put(0, 3);
        }
        Frames frames{eatest::BuildFrame(header, 0, channels)};
        channels[0].side.windowSwitching = channels[1].side.windowSwitching = true;
        channels[0].side.blockType = channels[1].side.blockType = 2;
        channels[0].side.mixedBlock = channels[1].side.mixedBlock = true;
        frames.push_back(eatest::BuildFrame(header, 1, channels));
        frames.push_back(eatest::BuildFrame(header, 0, std::vector<eatest::ChannelPart>(2)));
        const auto bytes = Joined(frames);

        layer3::Layer3Decoder decoder;
        decoder.Init().Reset();
        std::vector<float> left(2304), right(2304);
        const eatest::AllocationCount allocations;
        ASSERT_EQ(decoder.SetInput(bytes, 3 * 576 - 1105), layer3::InputStatus::Accepted);
        std::int32_t delivered = 0;
        while (const std::int32_t k = decoder.Decode({left, right}, 100))
            delivered += k;
        EXPECT_EQ(allocations.Count(), 0);
        EXPECT_EQ(delivered, 3 * 576 - 1105);
    }
}

TEST(Glue, SampleConversionClipsAndTruncates)
{
    const std::pair<float, int> cases[] = {
        {32767.9f, 32767}, {-32768.5f, -32768}, {1.9f, 1},         {-1.9f, -1},
        {40000.0f, 32767}, {-0.5f, 0},          {-32768.0f, -32768}, {std::numeric_limits<float>::quiet_NaN(), -32768},
    };
    for (const auto& [v, expected] : cases)
        EXPECT_EQ(layer3::ToPcm16(v), expected) << v;
}

TEST(Glue, StereoChunkInterleavesLeftBeforeRight)
{
    Stream stream(2);
    ASSERT_EQ(stream.Chunk(47, Stamped(2, 0, 2)).size(), 47u * 2);
    const auto pcm = stream.Chunk(1152, Stamped(2, 2, 2));
    ASSERT_EQ(pcm.size() * 2, 4608u);
    for (std::size_t i = 0; i < 1152; ++i) {
        ASSERT_EQ(pcm[2 * i], 1152 + static_cast<int>(i));
        ASSERT_EQ(pcm[2 * i + 1], -1152 - static_cast<int>(i));
    }
}

TEST(Glue, ZeroCountChunkDecodesNothing)
{
    Stream stream(1);
    EXPECT_TRUE(stream.Chunk(0, Stamped(1, 0, 2)).empty());
    // The start delay is still ahead: it drops the first 1105 samples of the next chunk.
    EXPECT_EQ(stream.Chunk(623, Stamped(1, 2, 3)), Ramp(1152 + 1105, 623));
}

struct FitCase {
    const char* name;
    std::size_t cut;     // bytes cut off the end of the payload
    std::size_t decoded; // samples the whole frames give
};

// A frame that does not fit in the payload is not decoded; the chunk ends in silence.
TEST(Glue, FramesCutOffByThePayloadEndInSilence)
{
    const auto withBlock = Stamped(1, 2, 2);
    const FitCase cases[] = {
        {"whole", 0, 1152}, {"last PCM block cut", 1, 576}, {"cut inside the last granule", 1165, 576},
        {"only a lead byte left", withBlock.back().size() - 1, 576},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream(1);
        ASSERT_EQ(stream.Chunk(47, Stamped(1, 0, 2)).size(), 47u);
        auto payload = eatest::BuildScdlPayload(1152, withBlock);
        payload.resize(payload.size() - c.cut);
        const auto pcm = stream.ChunkPayload(payload);
        ASSERT_EQ(pcm.size(), 1152u);
        auto expected = Ramp(1152, c.decoded);
        expected.resize(1152, 0);
        EXPECT_EQ(pcm, expected);
    }
}

TEST(Glue, UntrustedCountsGiveWhatTheFramesDecode)
{
    const std::uint32_t counts[] = {0x80000005u, 0xFFFFFFFFu, 576u * 10000u};
    for (const std::uint32_t n : counts) {
        Stream stream(2);
        const auto pcm = stream.Chunk(n, Stamped(2, 0, 3));
        ASSERT_EQ(pcm.size(), 2u * (3 * 576 - 1105)) << n;
        EXPECT_EQ(pcm[0], 1105);
        EXPECT_EQ(pcm.back(), -(3 * 576 - 1));
    }
}

TEST(Glue, ChannelCountOfTheStreamWins)
{
    // Two-channel frames in a one-channel stream give the left channel.
    Stream mono(1);
    EXPECT_EQ(mono.Chunk(47, Stamped(2, 0, 2)), Ramp(1105, 47));
    // One-channel frames in a two-channel stream give both channels the same samples.
    Stream stereo(2);
    const auto pcm = stereo.Chunk(47, Stamped(1, 0, 2));
    ASSERT_EQ(pcm.size(), 94u);
    for (std::size_t i = 0; i < 47; ++i) {
        EXPECT_EQ(pcm[2 * i], 1105 + static_cast<int>(i));
        EXPECT_EQ(pcm[2 * i + 1], 1105 + static_cast<int>(i));
    }
}

struct BadFrameCase {
    const char* name;
    std::uint8_t header;
    bool blockTypeZero; // window switching with the reserved block type 0
};

// A frame with a reserved field ends its chunk in silence; the next chunk decodes again.
TEST(Glue, FramesWithReservedFieldsEndTheChunk)
{
    const BadFrameCase cases[] = {
        {"reserved version index", 0x4C, false},
        {"reserved sample rate", 0xFC, false},
        {"window switching with block type 0", 0xCC, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<eatest::ChannelPart> channel(1);
        channel[0].side.windowSwitching = c.blockTypeZero;
        auto frames = Stamped(1, 0, 3);
        frames.insert(frames.begin() + 2, eatest::BuildFrame(c.header, 0, channel));
        Stream stream(1);
        auto expected = Ramp(1105, 47);
        expected.resize(47 + 576, 0);
        EXPECT_EQ(stream.Chunk(47 + 576, frames), expected);
        EXPECT_EQ(stream.Chunk(576, Stamped(1, 3, 1)), Ramp(3 * 576, 576));
    }
}

struct PcmBlockCase {
    const char* name;
    std::int16_t offset;
    std::int16_t count;
    int firstPosition; // granule position of the first stored sample, or -1
    int stored;
};

// PCM block positions outside the granule are skipped; the next frame starts after the block.
TEST(Glue, PcmBlockPositionsOutsideTheGranuleAreSkipped)
{
    const PcmBlockCase cases[] = {
        {"inside", 100, 20, 476, 20}, {"runs past the end", 10, 20, 566, 10}, {"starts before", 600, 30, 0, 6},
        {"negative offset", -5, 4, -1, 0}, {"negative count", 100, -3, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frames frames = Stamped(1, 0, 2);
        auto frame = eatest::SilentFrame(1, 0);
        eatest::AppendPcmBlock(frame, c.offset, c.count, Ramp(5000, static_cast<std::size_t>(std::max<int>(c.count, 0))));
        frames.push_back(frame);
        frames.push_back(StampedFrame(1, 1, 3 * 576));
        Stream stream(1);
        const auto pcm = stream.Chunk(47 + 1152, frames);
        ASSERT_EQ(pcm.size(), 47u + 1152u);
        for (int p = 0; p < 576; ++p) {
            const bool stored = c.firstPosition >= 0 && p >= c.firstPosition && p < c.firstPosition + c.stored;
            const int k = p - (576 - c.offset);
            ASSERT_EQ(pcm[static_cast<std::size_t>(47 + p)], stored ? 5000 + k : 0) << "position " << p;
        }
        EXPECT_EQ(std::vector<std::int16_t>(pcm.begin() + 47 + 576, pcm.end()), Ramp(3 * 576, 576));
    }
}

TEST(Glue, BigValuesPastTheSpectrumDecodeAndKeepTheFrameSize)
{
    std::vector<eatest::ChannelPart> channel(1);
    channel[0].side.bigValues = 511;
    channel[0].side.region0Count = 15;
    channel[0].side.region1Count = 7;
    channel[0].side.tableSelect = {1, 1, 1};
    for (int i = 0; i < 300; ++i)
        channel[0].data.PutCode("000"); // (1, 1), then two sign bits
    auto frames = Stamped(1, 0, 2);
    frames.push_back(eatest::BuildFrame(eatest::kMonoHeader, 0, channel));
    frames.push_back(StampedFrame(1, 1, 3 * 576));
    Stream stream(1);
    const auto pcm = stream.Chunk(47 + 1152, frames);
    EXPECT_EQ(std::vector<std::int16_t>(pcm.begin() + 47 + 576, pcm.end()), Ramp(3 * 576, 576));
}

// A stamped granule (see StampedFrame) under any one-channel header byte.
std::vector<std::uint8_t> StampedUnder(std::uint8_t header, int base)
{
    auto frame = eatest::BuildFrame(header, 0, std::vector<eatest::ChannelPart>(1));
    eatest::AppendPcmBlock(frame, 576, 576, Ramp(base, 576));
    return frame;
}

struct RateChangeCase {
    const char* name;
    std::uint8_t stream; // header byte of the stream's frames
    std::uint8_t odd;    // header byte of the frame with another sample rate
};

// A frame whose sample rate is not the stream's ends its chunk in silence, as a reserved field
// does; the next chunk goes on at the stream's rate. The lower rates decode like MPEG-1.
TEST(Glue, SampleRateChangeEndsTheChunk)
{
    const RateChangeCase cases[] = {
        {"MPEG-1 44.1 kHz, then 48 kHz", 0xCC, 0xDC},
        {"MPEG-2 22.05 kHz, then MPEG 2.5 11.025 kHz", 0x8C, 0x0C},
        {"MPEG 2.5 8 kHz, then MPEG-1 32 kHz", 0x2C, 0xEC},
        {"MPEG-2 16 kHz, then MPEG 2.5 8 kHz", 0xAC, 0x2C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frames frames{StampedUnder(c.stream, 0), StampedUnder(c.stream, 576), StampedUnder(c.odd, 1152),
                      StampedUnder(c.stream, 1152)};
        Stream stream(1);
        auto expected = Ramp(1105, 47);
        expected.resize(47 + 576, 0);
        EXPECT_EQ(stream.Chunk(47 + 576, frames), expected);
        EXPECT_EQ(stream.Chunk(576, {StampedUnder(c.stream, 3 * 576)}), Ramp(3 * 576, 576));
    }
}

} // namespace

// The tagged audio header: items, markers, long lengths, the end of the payload, the codec and
// channel checks with their messages, and the byte order each header sets for its stream.
#include "driver/AVISaver.h"
#include "driver/StreamAudio.h"
#include "ea/AudioHeader.h"
#include "support/Files.h"
#include "support/EaStream.h"

#include <gtest/gtest.h>

using namespace spoolcat;
using eatest::Bytes;

namespace {

// Snapshot of the saver's format fields after one header, together with whatever the reader
// printed, so a case can compare them all at once.
struct Parsed {
    std::int32_t Channels, SampleRate, SampleCount, Codec, Revision;
    bool Supported;
    std::string Said;
};

// Runs the header reader with stdout captured, since unsupported codecs and channel counts are
// reported by printing. The saver is passed in so a test can feed it several headers in turn.
Parsed Parse(const Bytes& payload, TAVISaver& s)
{
    testing::internal::CaptureStdout();
    ReadAudioStreamHeader(s, payload);
    const std::string said = testing::internal::GetCapturedStdout();
    return {s.Channels, s.SampleRate, s.SampleCount, s.Codec, s.Revision, s.AudioSupported, said};
}

// Builds a "PT" payload: the two letters, two zero bytes, then the items unchanged.
Bytes PT(Bytes items)
{
    Bytes b{'P', 'T', 0, 0};
    eatest::Append(b, items);
    return b;
}

} // namespace

// Each case gets a fresh saver, so no field or byte order from an earlier header can leak into the
// next case.
TEST(AudioHeader, Items)
{
    // expected holds every format field the reader must leave, plus the exact text it must print;
    // an empty string means it prints nothing.
    struct Case {
        const char* name;
        Bytes payload;
        Parsed expected;
    };
    // Each item is a tag, a one-byte length and that many value bytes read big-endian. In "PT
    // example" 0x82 gives 2 channels, 0x84 with 0x5DC0 gives 24000 Hz, 0x85 with 00 01 00 00 gives
    // 65536 samples, 0xA0 gives codec 10 and 0xFF ends the header. Fields no item sets keep 1
    // channel, 22050 Hz, 0 samples, codec 10 and revision 0. In "unknown tags skipped" 0x06 takes
    // the next two bytes as its value, so only 0x84 1 8 sets anything.
    const Case cases[] = {
        {"PT example", PT({0x82, 1, 2, 0x84, 2, 0x5D, 0xC0, 0x85, 4, 0, 1, 0, 0, 0xA0, 1, 0x0A, 0xFF}),
         {2, 24000, 65536, 10, 0, true, ""}},
        {"markers stand alone", PT({0xFD, 0x82, 1, 2, 0xFC, 0xFE, 0x80, 1, 3, 0xFF}), {2, 22050, 0, 10, 3, true, ""}},
        {"long length", PT({0x84, 0xFF, 0, 0, 0, 2, 0x3E, 0x80, 0xFF}), {1, 16000, 0, 10, 0, true, ""}},
        {"last four of six bytes", PT({0x85, 6, 1, 2, 3, 4, 5, 6, 0xFF}), {1, 22050, 0x03040506, 10, 0, true, ""}},
        {"zero length", PT({0x84, 0, 0xFF}), {1, 0, 0, 10, 0, true, ""}},
        {"later tag wins, 0x0B too", PT({0x82, 1, 2, 0x0B, 1, 1, 0xFF}), {1, 22050, 0, 10, 0, true, ""}},
        {"unknown tags skipped", PT({0x06, 2, 0x82, 1, 0x84, 1, 8, 0xFF}), {1, 8, 0, 10, 0, true, ""}},
        {"codec 7", PT({0xA0, 1, 7, 0xFF}), {1, 22050, 0, 7, 0, false, "unsupp audio type = 7\n"}},
        {"codec 23", PT({0xA0, 1, 23, 0x82, 1, 2, 0xFF}), {2, 22050, 0, 23, 0, true, ""}},
        {"no channels", PT({0x82, 1, 0, 0xFF}), {0, 22050, 0, 10, 0, false, "unsupp audio channels = 0\n"}},
        {"seven EA-XA channels", PT({0x82, 1, 7, 0xFF}), {7, 22050, 0, 10, 0, false, "unsupp audio channels = 7\n"}},
        {"three Layer III channels", PT({0xA0, 1, 23, 0x82, 1, 3, 0xFF}),
         {3, 22050, 0, 23, 0, false, "unsupp audio channels = 3\n"}},
        // Headers that run to the end of the payload stop there.
        {"no end byte", PT({0x82, 1, 2}), {2, 22050, 0, 10, 0, true, ""}},
        {"item past the end", PT({0x82, 1, 2, 0x84, 4, 0, 0}), {2, 22050, 0, 10, 0, true, ""}},
        {"long length past the end", PT({0x84, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 1}), {1, 22050, 0, 10, 0, true, ""}},
        {"cut in the long length", PT({0x84, 0xFF, 0, 0}), {1, 22050, 0, 10, 0, true, ""}},
        {"tag without length", PT({0x82}), {1, 22050, 0, 10, 0, true, ""}},
        {"GSTR", Bytes{'G', 'S', 'T', 'R', 9, 9, 9, 9, 0x82, 1, 2, 0xFF}, {2, 22050, 0, 10, 0, true, ""}},
        {"neither marker: defaults only", Bytes{'X', 'T', 0, 0, 0x82, 1, 2, 0xFF}, {1, 22050, 0, 10, 0, false, ""}},
        {"shorter than a marker", Bytes{'P', 'T'}, {1, 22050, 0, 10, 0, false, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAVISaver s;
        const Parsed p = Parse(c.payload, s);
        EXPECT_EQ(p.Channels, c.expected.Channels);
        EXPECT_EQ(p.SampleRate, c.expected.SampleRate);
        EXPECT_EQ(p.SampleCount, c.expected.SampleCount);
        EXPECT_EQ(p.Codec, c.expected.Codec);
        EXPECT_EQ(p.Revision, c.expected.Revision);
        EXPECT_EQ(p.Supported, c.expected.Supported);
        EXPECT_EQ(p.Said, c.expected.Said);
        // Every header leaves 16 bits per sample, even a truncated or unmarked one.
        EXPECT_EQ(s.BitsPerSample, 16);
    }
}

TEST(AudioHeader, EachHeaderStartsFromTheDefaultsButKeepsTheSampleCount)
{
    TAVISaver s;
    // The first header sets 2 channels, 0x7D00 = 32000 Hz, 0x0100 = 256 samples and revision 3.
    // The second holds only the end byte, so the checks below show which of these fields a new
    // header resets.
    Parse(PT({0x82, 1, 2, 0x84, 2, 0x7D, 0x00, 0x85, 2, 1, 0, 0x80, 1, 3, 0xFF}), s);
    const Parsed p = Parse(PT({0xFF}), s);
    EXPECT_EQ(p.Channels, 1);
    EXPECT_EQ(p.SampleRate, 22050);
    EXPECT_EQ(p.Revision, 0);
    // The sample count is the one field checked here that survives a new header.
    EXPECT_EQ(p.SampleCount, 256);
}

TEST(AudioHeader, ByteOrderAndHistoryBelongToTheStreamHeader)
{
    TAVISaver s;
    // A fresh saver returns stream values in the order given; after a GSTR header it swaps their
    // bytes.
    EXPECT_EQ(StreamValue(s, 0x11223344), 0x11223344u);
    s.XAHistory[0] = {100, 200};
    Parse(Bytes{'G', 'S', 'T', 'R', 0, 0, 0, 0, 0xFF}, s);
    EXPECT_TRUE(s.BigEndianStream);
    EXPECT_EQ(StreamValue(s, 0x11223344), 0x44332211u);
    // Reading a header clears the decoder history that was set to 100 and 200 just before.
    EXPECT_EQ(s.XAHistory[0].History1, 0);
    Parse(Bytes{'?', '?', '?', '?'}, s); // no marker: the order stays
    EXPECT_TRUE(s.BigEndianStream);
    Parse(PT({0xFF}), s);
    EXPECT_FALSE(s.BigEndianStream);
}

TEST(AudioHeader, BigEndianValuesOfAnyLength)
{
    const Bytes b{0x12, 0x34, 0x56, 0x78, 0x9A};
    const std::span<const std::uint8_t> all(b);
    // LoadBE takes any length. Zero bytes give 0, and with five bytes only the last four fit in
    // the result.
    EXPECT_EQ(ea::LoadBE(all.first(0)), 0u);
    EXPECT_EQ(ea::LoadBE(all.first(2)), 0x1234u);
    EXPECT_EQ(ea::LoadBE(all), 0x3456789Au);
}

// What the writer stores reads back as the same format, in both header kinds; the values take
// the fewest bytes, and a value over 255 bytes long takes the long length form.
TEST(AudioHeader, WrittenHeadersReadBack)
{
    // Builds an AudioFormat from the six values, so each case below fits on one line.
    const auto format = [](ea::HeaderMarker marker, std::int32_t channels, std::int32_t rate, std::int32_t codec,
                           std::int32_t revision, std::int32_t samples) {
        ea::AudioFormat f;
        f.Marker = marker;
        f.Channels = channels;
        f.SampleRate = rate;
        f.Codec = codec;
        f.Revision = revision;
        f.SampleCount = samples;
        return f;
    };
    // The cases cover both markers, codec 23, and a sample count of 0x7FFFFFFF that needs all four
    // value bytes.
    const ea::AudioFormat cases[] = {
        format(ea::HeaderMarker::GSTR, 2, 32000, 10, 3, 160000),
        format(ea::HeaderMarker::PT, 1, 22050, 23, 0, 0),
        format(ea::HeaderMarker::PT, 6, 48000, 10, 1, 0x7FFFFFFF),
    };
    for (const ea::AudioFormat& f : cases) {
        const auto read = ea::LoadAudioHeader(ea::StoreAudioHeader(f));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->Marker, f.Marker);
        EXPECT_EQ(read->Channels, f.Channels);
        EXPECT_EQ(read->SampleRate, f.SampleRate);
        EXPECT_EQ(read->Codec, f.Codec);
        EXPECT_EQ(read->Revision, f.Revision);
        EXPECT_EQ(read->SampleCount, f.SampleCount);
    }
    // The expected bytes for cases[0] are the GSTR marker and its four bytes, then 0xFD, then
    // revision 3 in one byte. Next come 160000 = 0x027100 in three bytes, codec 10, 2 channels,
    // 32000 = 0x7D00 in two bytes, and the end byte.
    EXPECT_EQ(ea::StoreAudioHeader(cases[0]),
              (Bytes{'G', 'S', 'T', 'R', 1, 0, 0, 0, 0xFD, 0x80, 1, 3, 0x85, 3, 0x02, 0x71, 0x00, 0xA0, 1, 10,
                     0x82, 1, 2, 0x84, 2, 0x7D, 0x00, 0xFF}));

    // An item for tag 0x84 holding 16000 but written with a 300-byte value.
    const ea::AudioHeaderItem longItem{0x84, 16000, 300};
    const Bytes stored = ea::StoreAudioHeader(ea::HeaderMarker::PT, std::span(&longItem, 1));
    // The size counts 4 marker bytes, one byte before the item, the tag and 0xFF, a four-byte
    // big-endian length, the 300 value bytes and the end byte.
    ASSERT_EQ(stored.size(), 4u + 1 + 2 + 4 + 300 + 1);
    // The long length 00 00 01 2C is 300.
    EXPECT_EQ(Bytes(stored.begin() + 5, stored.begin() + 11), (Bytes{0x84, 0xFF, 0, 0, 1, 0x2C}));
    // Reading keeps only the last four of the 300 value bytes, and those hold 16000.
    EXPECT_EQ(ea::LoadAudioHeader(stored)->SampleRate, 16000);
}

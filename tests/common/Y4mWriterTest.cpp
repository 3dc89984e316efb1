// The YUV4MPEG2 writer: its header line, each picture's bytes (cropped from larger planes, walked
// bottom up through a negative stride, chroma rounded up for odd sizes), and what it refuses.
#include "video/Y4mWriter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ea::video::PlaneRows;
using ea::video::Y4mFormat;
using ea::video::Y4mWriter;

// Appends every span the writer hands its sink, so tests see the exact byte stream in order. The
// lambda captures this, so the Collected must outlive any writer using its sink.
struct Collected {
    std::vector<std::uint8_t> Bytes;
    ea::video::ByteSink Sink()
    {
        return [this](std::span<const std::uint8_t> b) { Bytes.insert(Bytes.end(), b.begin(), b.end()); };
    }
};

TEST(Y4mWriter, HeaderLines)
{
    struct Case {
        Y4mFormat Format;
        const char* Line;
    };
    // The line holds width, height and the rate as the third and fourth numbers, then fixed
    // progressive, square-pixel and 4:2:0 tags.
    for (const Case& c : {Case{{512, 256, 819175, 32767}, "YUV4MPEG2 W512 H256 F819175:32767 Ip A1:1 C420jpeg\n"},
                          Case{{3, 5, 30000, 1001}, "YUV4MPEG2 W3 H5 F30000:1001 Ip A1:1 C420jpeg\n"}}) {
        EXPECT_EQ(ea::video::Y4mHeader(c.Format), c.Line);
        Collected out;
        // Constructing the writer already sends the header line, before any frame.
        Y4mWriter writer(out.Sink(), c.Format);
        EXPECT_EQ(std::string(out.Bytes.begin(), out.Bytes.end()), c.Line);
    }
}

TEST(Y4mWriter, FramesAreCroppedPlanesFromTheTop)
{
    // 4x4 luma and 2x2 chroma planes stored bottom up; the stream is 3x3 (chroma 2x2).
    std::vector<std::uint8_t> y(16);
    std::iota(y.begin(), y.end(), std::uint8_t{0});
    const std::vector<std::uint8_t> u{100, 101, 102, 103};
    const std::vector<std::uint8_t> v{200, 201, 202, 203};
    // Luma starts at its top stored row (y+12) with stride -4, so rows come out as 12..14, 8..10,
    // 4..6, cropped to 3 columns. U starts at its second row with stride -2. V walks downward from
    // its start.
    const std::array<PlaneRows, 3> planes{PlaneRows{y.data() + 12, -4, 4, 4}, PlaneRows{u.data() + 2, -2, 2, 2},
                                          PlaneRows{v.data(), 2, 2, 2}};
    Collected out;
    Y4mWriter writer(out.Sink(), {3, 3, 25, 1});
    // The header length is recorded so the frame bytes can be found after it.
    const std::size_t header = out.Bytes.size();
    writer.WriteFrame(planes);
    writer.WriteFrame(planes);
    EXPECT_EQ(writer.FramesWritten(), 2u);

    const std::string tag = "FRAME\n";
    std::vector<std::uint8_t> frame(tag.begin(), tag.end());
    for (int b : {12, 13, 14, 8, 9, 10, 4, 5, 6, 102, 103, 100, 101, 200, 201, 202, 203})
        frame.push_back(static_cast<std::uint8_t>(b));
    // Each frame is "FRAME\n" plus 9 luma and 4 + 4 chroma bytes, since chroma for a width or
    // height of 3 is (3+1)/2 = 2.
    ASSERT_EQ(out.Bytes.size(), header + 2 * frame.size());
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), out.Bytes.begin() + static_cast<std::ptrdiff_t>(header)));
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), out.Bytes.end() - static_cast<std::ptrdiff_t>(frame.size())));
}

TEST(Y4mWriter, RefusesWhatItCannotWrite)
{
    Collected out;
    for (const Y4mFormat& f : {Y4mFormat{0, 16, 25, 1}, Y4mFormat{16, 0, 25, 1}, Y4mFormat{16, 16, 0, 1},
                               Y4mFormat{16, 16, 25, 0}})
        EXPECT_THROW(Y4mWriter(out.Sink(), f), std::invalid_argument);
    EXPECT_TRUE(out.Bytes.empty());

    std::vector<std::uint8_t> pixels(64);
    Y4mWriter writer(out.Sink(), {8, 8, 25, 1});
    const std::size_t header = out.Bytes.size();
    const PlaneRows luma{pixels.data(), 8, 8, 8};
    const PlaneRows chroma{pixels.data(), 4, 4, 4};
    // The third plane is smaller than the 4x4 chroma an 8x8 picture needs.
    EXPECT_THROW(writer.WriteFrame({luma, chroma, PlaneRows{pixels.data(), 3, 3, 4}}), std::invalid_argument);
    EXPECT_THROW(writer.WriteFrame({PlaneRows{}, chroma, chroma}), std::invalid_argument);
    EXPECT_EQ(out.Bytes.size(), header); // nothing of a refused picture
    writer.WriteFrame({luma, chroma, chroma});
    // 6 bytes for "FRAME\n", 64 luma bytes and two 16-byte chroma planes.
    EXPECT_EQ(out.Bytes.size(), header + 6 + 64 + 32);
}

} // namespace

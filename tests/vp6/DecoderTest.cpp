// The frame decoder on key frames built in code: every version, profile and partition layout,
// the picture shown upright, size changes, and frames that are damaged, cut short or of a kind
// it refuses, each with its status.
#include "codec/vp6/Decoder.h"
#include "support/Vp6Frames.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vp6 {

// Found by argument-dependent lookup, so gtest prints a Status through Describe in failure
// messages.
void PrintTo(Status s, std::ostream* os)
{
    *os << Describe(s);
}

} // namespace vp6

namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects the distinct pixel values over every visible row; a single value means the plane is
// flat.
std::set<int> Values(const vp6::PlaneView& v)
{
    std::set<int> values;
    for (int y = 0; y < v.Height; ++y)
        for (std::uint8_t p : v.Row(y))
            values.insert(p);
    return values;
}

TEST(Vp6Decoder, KeyFramesOfEveryVersionProfileAndLayout)
{
    struct Case {
        int Version;
        int Profile;
        bool TwoPartitions;
    };
    // Covers versions 6, 7 and 8, profiles 0 and 3, with one or two partitions.
    for (const Case c : {Case{7, 0, true}, Case{7, 0, false}, Case{6, 0, true}, Case{8, 3, true},
                         Case{8, 3, false}, Case{6, 3, false}}) {
        SCOPED_TRACE(testing::Message() << "version " << c.Version << ", profile " << c.Profile
                                        << (c.TwoPartitions ? ", two partitions" : ", one partition"));
        eatest::KeyFrameRecipe r;
        r.MbCols = 3;
        r.MbRows = 2;
        r.Version = c.Version;
        r.Profile = c.Profile;
        r.TwoPartitions = c.TwoPartitions;
        vp6::Decoder d;
        ASSERT_EQ(d.Decode(eatest::BuildKeyFrame(r)), vp6::Status::Decoded);
        // 3 macroblock columns × 16 = 48 wide and 2 rows × 16 = 32 high; chroma is half of each,
        // 24 by 16.
        EXPECT_EQ(d.Width(), 48);
        EXPECT_EQ(d.Height(), 32);
        EXPECT_EQ(d.Settings().Version, c.Version);
        EXPECT_EQ(d.Settings().Profile, c.Profile);
        // No coefficients: mid grey luma, and chroma flat at its own prediction's start.
        EXPECT_EQ(Values(d.View(0)), std::set<int>{128});
        // Only flatness is checked for chroma, not its level.
        EXPECT_EQ(Values(d.View(1)).size(), 1u);
        EXPECT_EQ(d.View(1).Width, 24);
        EXPECT_EQ(d.View(2).Height, 16);
    }
}

TEST(Vp6Decoder, ThePictureIsShownUpright)
{
    // Two macroblock rows: the first coded one brighter than mid grey, the second darker.
    eatest::KeyFrameRecipe r;
    r.MbRows = 2;
    r.Quantizer = 0;
    // Only block 0 of each macroblock gets a DC token: +1 in coded row 0 and -2 in coded row 1;
    // quantizer 0 is set as well.
    r.DcToken = [](int row, int, int block) { return block != 0 ? 0 : row == 0 ? 1 : -2; };
    vp6::Decoder d;
    ASSERT_EQ(d.Decode(eatest::BuildKeyFrame(r)), vp6::Status::Decoded);

    // Current() holds the planes in coded order; View flips them vertically.
    const vp6::Plane& coded = d.Current().Planes[0];
    EXPECT_GT(coded.Row(0)[0], 128);
    EXPECT_LT(coded.Row(31)[0], 128);
    const vp6::PlaneView shown = d.View(0);
    for (int y = 0; y < 32; ++y)
        EXPECT_EQ(shown.Row(y)[5], coded.Row(31 - y)[5]) << "row " << y;
    EXPECT_LT(shown.Row(0)[0], 128);
    EXPECT_GT(shown.Row(31)[0], 128);
}

TEST(Vp6Decoder, SizeChangesAtKeyFrames)
{
    eatest::KeyFrameRecipe small;
    eatest::KeyFrameRecipe wide;
    wide.MbCols = 4;
    vp6::Decoder d;
    ASSERT_EQ(d.Decode(eatest::BuildKeyFrame(small)), vp6::Status::Decoded);
    // The first picture does not count as a size change.
    EXPECT_FALSE(d.SizeChanged());
    ASSERT_EQ(d.Decode(eatest::BuildKeyFrame(wide)), vp6::Status::Decoded);
    EXPECT_TRUE(d.SizeChanged());
    EXPECT_EQ(d.Width(), 64);
    EXPECT_EQ(d.View(0).Width, 64);
    ASSERT_EQ(d.Decode(eatest::BuildKeyFrame(wide)), vp6::Status::Decoded);
    // The same size again clears the flag: it describes only the latest Decode.
    EXPECT_FALSE(d.SizeChanged());
}

TEST(Vp6Decoder, RefusedFramesGiveTheirStatus)
{
    // with() copies the default frame and overwrites the single byte at index at.
    const Bytes good = eatest::BuildKeyFrame({});
    const auto with = [&good](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    struct Case {
        const char* What;
        Bytes Frame;
        vp6::Status Want;
    };
    // Each case alters one header byte of an otherwise valid frame, or cuts it short; e.g. byte 1
    // set to 9 << 3 gives version 9.
    const std::vector<Case> cases{
        {"no bytes", {}, vp6::Status::Truncated},
        {"the first byte alone", {good[0]}, vp6::Status::Truncated},
        {"the header without range data", Bytes(good.begin(), good.begin() + 8), vp6::Status::Truncated},
        {"version 9", with(1, 9 << 3), vp6::Status::BadVersion},
        {"interlaced", with(1, good[1] | 1), vp6::Status::Unsupported},
        {"no macroblock rows", with(4, 0), vp6::Status::BadSize},
        {"no macroblock columns", with(5, 0), vp6::Status::BadSize},
        {"the partition past the end", with(2, 0xFF), vp6::Status::Truncated},
        {"an inter frame first", with(0, good[0] | 0x80), vp6::Status::NoKeyFrame},
    };
    for (const Case& c : cases) {
        vp6::Decoder d;
        EXPECT_EQ(d.Decode(c.Frame), c.Want) << c.What;
        // A refused first frame leaves no picture, so View(0).Top is null.
        EXPECT_EQ(d.View(0).Top, nullptr) << c.What;
    }

    // Larger than the caller allows.
    eatest::KeyFrameRecipe big;
    big.MbCols = 5;
    // With a 64 by 64 limit, 5 macroblock columns make 80 pixels and are refused, while 4 make
    // exactly 64 and pass.
    vp6::Decoder limited({64, 64});
    EXPECT_EQ(limited.Decode(eatest::BuildKeyFrame(big)), vp6::Status::BadSize);
    big.MbCols = 4;
    EXPECT_EQ(limited.Decode(eatest::BuildKeyFrame(big)), vp6::Status::Decoded);
}

TEST(Vp6Decoder, DataEndingEarlyIsConcealedOnceAPictureExists)
{
    eatest::KeyFrameRecipe r;
    r.MbCols = 8;
    r.MbRows = 8;
    r.DcToken = [](int row, int col, int block) { return (row + col + block) % 3 - 1; };
    const Bytes whole = eatest::BuildKeyFrame(r);
    // Bytes 2 and 3, read big-endian, give the partition offset; the cut falls halfway between it
    // and the end, e.g. offset 100 of 300 bytes keeps 200.
    const std::size_t partition = static_cast<std::size_t>((whole[2] << 8) | whole[3]);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>((partition + whole.size()) / 2));

    vp6::Decoder d;
    // With no earlier picture there is nothing to conceal with, so the frame is Damaged and
    // nothing is shown.
    EXPECT_EQ(d.Decode(cut), vp6::Status::Damaged);
    EXPECT_EQ(d.View(0).Top, nullptr);
    // Inter frames need a picture to refer to.
    Bytes inter{static_cast<std::uint8_t>(whole[0] | 0x80), 0, 3, 0x00, 0x00, 0x00};
    EXPECT_EQ(d.Decode(inter), vp6::Status::NoKeyFrame);

    ASSERT_EQ(d.Decode(whole), vp6::Status::Decoded);
    // Shown row 127 is the bottom of 128 rows (8 macroblock rows × 16), i.e. coded row 0, copied
    // before the next decode overwrites it.
    const std::vector<std::uint8_t> firstRow(d.View(0).Row(127).begin(), d.View(0).Row(127).end());
    // Once a picture exists, the same cut frame is concealed instead of refused.
    EXPECT_EQ(d.Decode(cut), vp6::Status::Concealed);
    ASSERT_NE(d.View(0).Top, nullptr);
    // The macroblocks read before the data ran out are the same as in the whole frame.
    EXPECT_TRUE(std::equal(firstRow.begin(), firstRow.begin() + 16, d.View(0).Row(127).begin()));
}

} // namespace

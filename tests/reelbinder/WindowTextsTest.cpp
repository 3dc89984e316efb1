// The window's texts as reelbinder-cli prints them and the window shows them.
#include "WindowTexts.h"

#include <gtest/gtest.h>

namespace {

// Builds a header with every field fixed except rate and scale: tag VP60, 320x240, 80 frames and
// 12345 as the largest frame, so each case varies only the frame rate.
ea::MovieHeader Video(std::uint32_t rate, std::uint32_t scale)
{
    ea::MovieHeader h;
    h.CodecTag = ea::MakeFourCC("VP60");
    h.FrameWidth = 320;
    h.FrameHeight = 240;
    h.FrameCount = 80;
    h.MaxFrameSize = 12345;
    h.FrameRate = rate;
    h.FrameScale = scale;
    return h;
}

TEST(WindowTextsTest, LabelsOfAFifteenFpsVideo)
{
    const ea::MovieHeader h = Video(15, 1);
    EXPECT_EQ(moviemux::VideoCodecText(h), "VP6 codec profile: VP60");
    EXPECT_EQ(moviemux::FrameResolutionText(h), "Frame resolution: 320x240 px");
    EXPECT_EQ(moviemux::VideoLengthText(h), "Video length: 80 frames");
    EXPECT_EQ(moviemux::MaxFrameDataText(h), "Max size of framedata: 12345");
    EXPECT_EQ(moviemux::VideoRateText(h), "Video rate: 15 fps");
    ea::MovieHeader audio;
    // A default header with only the codec tag set is enough for the audio codec label.
    audio.CodecTag = ea::kGSTR;
    EXPECT_EQ(moviemux::AudioCodecText(audio), "Codec version: GSTR");
}

TEST(WindowTextsTest, RateInFixedNotationWithoutDecimals)
{
    const struct {
        std::uint32_t Rate, Scale;
        const char* Text;
    } cases[] = {
        {30000, 1001, "Video rate: 30 fps"}, {819175, 32767, "Video rate: 25 fps"}, {25, 2, "Video rate: 13 fps"},
        {1, 3, "Video rate: 0 fps"},         {0, 1, "Video rate: 0 fps"},           {15, 0, "Video rate: n/a"},
    };
    // The expected texts round rate/scale to a whole number. 30000/1001 is about 29.97 and shows
    // 30; 819175/32767 is exactly 25; 25/2 is 12.5 and shows 13; 1/3 shows 0. A zero scale gives
    // n/a instead of a division.
    for (const auto& c : cases)
        EXPECT_EQ(moviemux::VideoRateText(Video(c.Rate, c.Scale)), c.Text) << c.Rate << "/" << c.Scale;
}

TEST(WindowTextsTest, DefaultOutputNameReplacesTheLastFourCharacters)
{
    const struct {
        const char* Video;
        const char* Output;
    } cases[] = {
        {"intro.avi", "intro.vp6"},
        {"intro.mpeg", "intro..vp6"},
        {"dir.v/intro.AVI", "dir.v/intro.vp6"},
        {"x", "x.vp6"},
        {"\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C\xD0\xBC.\xD0\xB0vi", "\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C\xD0\xBC.vp6"},
        {"clip\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C", "clip.vp6"},
        {"\xD1\x84\xD0\xB8\xD0\xBB", "\xD1\x84\xD0\xB8\xD0\xBB.vp6"},
    };
    // ".vp6" takes the place of the last four characters. So "intro.mpeg" loses "mpeg" but keeps
    // its dot, giving "intro..vp6". A name shorter than four, such as "x", just gets ".vp6"
    // appended.
    for (const auto& c : cases)
        EXPECT_EQ(moviemux::DefaultOutputName(c.Video), c.Output);
}

} // namespace

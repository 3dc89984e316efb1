// The probes: VP6 profile by handler code, GSTR audio streams, the video information read from the
// first video stream's header, and files too short or of another kind.
#include "MovieMux.h"
#include "support/AviFixture.h"
#include "support/ScratchDir.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

using namespace eatest;

namespace {

// Builds a one-chunk AVI whose video handler is the given FourCC, with a 10-byte key frame. With
// audioFirst a PCM stream is added and its stream header comes before the video's, so the first
// "strh" is not the video one.
std::vector<std::uint8_t> AviWithHandler(const char* handler, bool audioFirst = false)
{
    AviRecipe recipe{.Handler = ea::MakeFourCC(handler), .PcmStream = audioFirst, .AudioStreamFirst = audioFirst};
    recipe.Movi.push_back(VideoChunk(recipe, FakeFrame(0, 10, true), true));
    return BuildAvi(recipe);
}

// Takes the bytes by value and truncates them to their first size bytes. std::vector::resize would
// zero-pad if size were larger, but every call here shortens.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Profile is the value GetVP6Profile must return for File: 1 or 2 for the VP6 handlers, 0
// otherwise.
struct ProfileCase {
    const char* Name;
    std::vector<std::uint8_t> File;
    std::uint8_t Profile;
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.Name; }

class ProfileTest : public testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileTest, ProfileOfTheFirstVideoStream)
{
    ScratchDir dir;
    WriteFile(dir / "in.avi", GetParam().File);
    EXPECT_EQ(moviemux::GetVP6Profile(dir / "in.avi"), GetParam().Profile);
}

// The handler is matched without regard to case: "Vp60" and "vp60" give 1, "vP61" gives 2. "vp62"
// and "XVID" give 0. Empty, truncated and non-RIFF files also give 0 instead of throwing; only a
// missing file throws (see NoAviOrNoFileIsAClearError).
INSTANTIATE_TEST_SUITE_P(
    Probes, ProfileTest,
    testing::Values(ProfileCase{"VP60", AviWithHandler("VP60"), 1}, ProfileCase{"Vp60", AviWithHandler("Vp60"), 1},
                    ProfileCase{"vp60", AviWithHandler("vp60"), 1}, ProfileCase{"vP61", AviWithHandler("vP61"), 2},
                    ProfileCase{"VP61", AviWithHandler("VP61"), 2}, ProfileCase{"vp62", AviWithHandler("vp62"), 0},
                    ProfileCase{"XVID", AviWithHandler("XVID"), 0},
                    // The fixed offsets of the plain layout hold the audio stream's header here.
                    ProfileCase{"VideoAfterAudioStream", AviWithHandler("VP60", true), 1},
                    ProfileCase{"Empty", {}, 0}, ProfileCase{"ElevenBytes", Cut(AviWithHandler("VP60"), 11), 0},
                    ProfileCase{"CutInsideStreamHeader", Cut(AviWithHandler("VP60"), 116), 0},
                    ProfileCase{"CutInsideHeaderList", Cut(AviWithHandler("VP60"), 200), 0},
                    ProfileCase{"NotRiff", std::vector<std::uint8_t>(300, 'x'), 0}),
    [](const auto& p) { return std::string(p.param.Name); });

struct AudioProbeCase {
    const char* Name;
    std::vector<std::uint8_t> File;
    bool Gstr;
};

// A 16-byte "SCHl" head whose four bytes a..d sit at offset 8, the spot that IsGSTRStream and
// ReadSoundInfo read.
std::vector<std::uint8_t> AudioHead(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return {'S', 'C', 'H', 'l', 40, 0, 0, 0, a, b, c, d, 0, 0, 0, 1};
}

void PrintTo(const AudioProbeCase& c, std::ostream* os) { *os << c.Name; }

class AudioProbeTest : public testing::TestWithParam<AudioProbeCase> {};

// The GSTR match is exact: "gstr" is false. A file of 12 bytes or more fills CodecTag from bytes
// 8..11. A shorter file makes ReadSoundInfo throw, while IsGSTRStream just returns false.
TEST_P(AudioProbeTest, GstrMarkerAtByteEight)
{
    ScratchDir dir;
    WriteFile(dir / "in.asf", GetParam().File);
    EXPECT_EQ(moviemux::IsGSTRStream(dir / "in.asf"), GetParam().Gstr);
    if (GetParam().File.size() >= 12) {
        ea::MovieHeader h;
        // 321 is a marker: if it is still there after the call, ReadSoundInfo wrote nothing but
        // CodecTag.
        h.FrameWidth = 321;
        moviemux::ReadSoundInfo(dir / "in.asf", h);
        EXPECT_EQ(h.CodecTag, ea::LoadFourCC(GetParam().File.data() + 8));
        EXPECT_EQ(h.FrameWidth, 321); // only the codec field is filled
    } else {
        ea::MovieHeader h;
        EXPECT_THROW(moviemux::ReadSoundInfo(dir / "in.asf", h), moviemux::MuxError);
    }
}

// TwelveBytes is true because four bytes at offset 8 are all the probe needs. Cutting one more
// byte, as in ElevenBytes, makes it false.
INSTANTIATE_TEST_SUITE_P(Probes, AudioProbeTest,
                         testing::Values(AudioProbeCase{"GSTR", AudioHead('G', 'S', 'T', 'R'), true},
                                         AudioProbeCase{"gstr", AudioHead('g', 's', 't', 'r'), false},
                                         AudioProbeCase{"PT", AudioHead('P', 'T', 0, 0), false},
                                         AudioProbeCase{"TwelveBytes", Cut(AudioHead('G', 'S', 'T', 'R'), 12), true},
                                         AudioProbeCase{"ElevenBytes", Cut(AudioHead('G', 'S', 'T', 'R'), 11), false},
                                         AudioProbeCase{"Empty", {}, false}),
                         [](const auto& p) { return std::string(p.param.Name); });

// On the layout spoolcat writes, the header walk finds what the fixed offsets 112 to 163 hold.
TEST(VideoInfoTest, PlainLayoutEqualsTheFixedOffsets)
{
    // Run once without and once with a PCM stream, so the offsets still hold with a second stream
    // header after the video's.
    for (const bool pcm : {false, true}) {
        // 0xFFFF and 0xFFFE fill the 16-bit width and height fields. They must come back as 65535
        // and 65534, with no sign extension.
        AviRecipe recipe{.Handler = ea::MakeFourCC("vP60"), .Scale = 32767, .Rate = 819175, .Length = 150,
                     .SuggestedBuffer = 0x12345, .Width = 0xFFFF, .Height = 0xFFFE, .PcmStream = pcm};
        recipe.Movi.push_back(VideoChunk(recipe, FakeFrame(0, 10, true), true));
        const auto avi = BuildAvi(recipe);
        ScratchDir dir;
        WriteFile(dir / "in.avi", avi);
        ea::MovieHeader h;
        moviemux::ReadVideoInfo(dir / "in.avi", h);
        // Each field is compared with a raw little-endian load from the built bytes at its fixed
        // offset.
        EXPECT_EQ(h.CodecTag, ea::LoadLE32(avi, 112));
        EXPECT_EQ(h.FrameScale, ea::LoadLE32(avi, 128));
        EXPECT_EQ(h.FrameRate, ea::LoadLE32(avi, 132));
        EXPECT_EQ(h.FrameCount, ea::LoadLE32(avi, 140));
        EXPECT_EQ(h.MaxFrameSize, ea::LoadLE32(avi, 144));
        EXPECT_EQ(h.FrameWidth, ea::LoadLE16(avi, 160));
        EXPECT_EQ(h.FrameHeight, ea::LoadLE16(avi, 162));
        // And the values are the ones written, unsigned.
        EXPECT_EQ(h.CodecTag, ea::MakeFourCC("vP60"));
        EXPECT_EQ(h.FrameScale, 32767u);
        EXPECT_EQ(h.FrameRate, 819175u);
        EXPECT_EQ(h.FrameCount, 150u);
        EXPECT_EQ(h.MaxFrameSize, 0x12345u);
        EXPECT_EQ(h.FrameWidth, 65535);
        EXPECT_EQ(h.FrameHeight, 65534);
    }
}

// The header walk passes over the audio "strh" to reach the video stream. FrameCount is 1 because
// the recipe has one video chunk.
TEST(VideoInfoTest, VideoAfterAudioStreamIsFound)
{
    AviRecipe recipe{.Rate = 15, .Width = 640, .Height = 480, .PcmStream = true, .AudioStreamFirst = true};
    recipe.Movi.push_back(VideoChunk(recipe, FakeFrame(0, 10, true), true));
    ScratchDir dir;
    WriteFile(dir / "in.avi", BuildAvi(recipe));
    ea::MovieHeader h;
    moviemux::ReadVideoInfo(dir / "in.avi", h);
    EXPECT_EQ(h.FrameWidth, 640);
    EXPECT_EQ(h.FrameHeight, 480);
    EXPECT_EQ(h.FrameRate, 15u);
    EXPECT_EQ(h.FrameCount, 1u);
}

// An OpenDML file's "strh" may count the first RIFF part's frames only: the "dmlh" total counts
// them all, unless it is missing, cut short or left 0.
struct FrameCountCase {
    const char* Name;
    const char* Patched; // the four bytes at which the patch starts; nullptr: none
    std::size_t Offset;  // from them
    std::uint32_t Value; // written there
    // The FrameCount that ReadVideoInfo must report after the patch.
    std::uint32_t Count;
};

void PrintTo(const FrameCountCase& c, std::ostream* os) { *os << c.Name; }

class FrameCountTest : public testing::TestWithParam<FrameCountCase> {};

TEST_P(FrameCountTest, DmlhTotalWhereThere)
{
    // AvixStarts {2, 4} splits six frames over three RIFF parts. "strh" then counts only frames 0
    // and 1, which gives the fallback of 2, while "dmlh" counts all 6.
    AviRecipe recipe{.AvixStarts = {2, 4}};
    for (std::size_t i = 0; i < 6; ++i)
        recipe.Movi.push_back(VideoChunk(recipe, FakeFrame(i, 10 + i, i == 0), i == 0));
    auto avi = BuildAvi(recipe);
    if (GetParam().Patched) {
        const std::string_view patched = GetParam().Patched;
        // Finds the first occurrence of the tag. If the tag is absent, at equals avi.size() and
        // the assertion below stops the test.
        const auto at = std::search(avi.begin(), avi.end(), patched.begin(), patched.end()) - avi.begin();
        ASSERT_LT(static_cast<std::size_t>(at), avi.size());
        // At "dmlh", offset 8 is the first payload word, the total frame count, and offset 4 is
        // the chunk's size field. At "odml", offset 0 overwrites the list type with "odmx", so no
        // odml list is found.
        ea::StoreLE32(avi.data() + at + GetParam().Offset, GetParam().Value);
    }
    ScratchDir dir;
    WriteFile(dir / "in.avi", avi);
    ea::MovieHeader h;
    moviemux::ReadVideoInfo(dir / "in.avi", h);
    EXPECT_EQ(h.FrameCount, GetParam().Count);
    EXPECT_EQ(h.FrameWidth, 320); // the rest still comes from "strh"
}

// 0xFFFFFFFF is taken as it stands even though it exceeds the strh count. A zero total, a dmlh
// shorter than four bytes, or a missing odml list all fall back to strh's 2.
INSTANTIATE_TEST_SUITE_P(
    Probes, FrameCountTest,
    testing::Values(FrameCountCase{"DmlhCountsEveryPart", nullptr, 0, 0, 6},
                    FrameCountCase{"DmlhBeyondStrh", "dmlh", 8, 0xFFFFFFFF, 0xFFFFFFFF},
                    FrameCountCase{"DmlhZero", "dmlh", 8, 0, 2},
                    FrameCountCase{"DmlhShorterThanACount", "dmlh", 4, 3, 2},
                    FrameCountCase{"NoOdmlList", "odml", 0, ea::MakeFourCC("odmx"), 2}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(VideoInfoTest, NoAviOrNoFileIsAClearError)
{
    ScratchDir dir;
    // A file cut at 150 bytes, inside the header list, throws from ReadVideoInfo, whereas
    // GetVP6Profile returns 0 for files cut like this. A missing file throws from all three
    // probes.
    WriteFile(dir / "short.avi", Cut(AviWithHandler("VP60"), 150));
    ea::MovieHeader h;
    EXPECT_THROW(moviemux::ReadVideoInfo(dir / "short.avi", h), moviemux::MuxError);
    EXPECT_THROW(moviemux::ReadVideoInfo(dir / "missing.avi", h), moviemux::MuxError);
    EXPECT_THROW(moviemux::GetVP6Profile(dir / "missing.avi"), moviemux::MuxError);
    EXPECT_THROW(moviemux::IsGSTRStream(dir / "missing.asf"), moviemux::MuxError);
}

} // namespace

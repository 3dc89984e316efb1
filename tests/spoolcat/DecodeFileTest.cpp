// Output naming and the run's failure report.
#include "driver/DecodeFile.h"
#include "support/ScratchDir.h"
#include "support/Files.h"
#include "support/EaStream.h"

#include <gtest/gtest.h>

using namespace spoolcat;

TEST(DecodeFile, NameStem)
{
    // The stem drops the folder and only the last extension. A dot in a folder name is ignored,
    // and a trailing dot is removed.
    const std::pair<const char*, const char*> cases[] = {
        {"intro.vp6", "intro"},     {"/films/intro.vp6", "intro"}, {"intro", "intro"},
        {"a.b.vp6", "a.b"},         {"dir.x/intro", "intro"},      {"../shared/THX_logo.vp6", "THX_logo"},
        {"-x.asf", "-x"},           {"noext.", "noext"},
    };
    for (const auto& [name, stem] : cases)
        EXPECT_EQ(NameStem(name), stem) << name;
}

TEST(DecodeFile, MissingInputIsReportedAsAFailure)
{
    eatest::ScratchDir dir;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A missing input makes DecodeFile return false. It prints the reason with the system's error
    // text to stderr and the give-up line to stdout.
    EXPECT_FALSE(DecodeFile("nope.vp6"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "spoolcat: cannot open 'nope.vp6': No such file or directory\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "UhOh. Something went wrong. I give up.\n");
}

TEST(DecodeFile, LongPathsAreTakenWhole)
{
    eatest::ScratchDir dir;
    // Two 120-character folders plus a 44-character file name make a path over 255 characters.
    const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e');
    std::filesystem::create_directories(deep);
    const std::string name = deep + "/" + std::string(40, 's') + ".vp6";
    ASSERT_GT(name.size(), 255u);
    // An MVhd chunk followed by a two-byte MV0K chunk.
    eatest::Bytes file = eatest::Chunk("MVhd", eatest::MovieHeader(8, 8, 1, 1, 25, 1));
    eatest::Append(file, eatest::Chunk("MV0K", eatest::Bytes{1, 2}));
    eatest::WriteFile(name, file);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(DecodeFile(name));
    testing::internal::GetCapturedStdout();
    // The AVI is named from the stem alone and lands in the working directory, not beside the
    // input.
    EXPECT_TRUE(std::filesystem::exists(std::string(40, 's') + ".avi"));
}

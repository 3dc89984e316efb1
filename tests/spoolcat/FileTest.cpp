// The checked file's own buffering: writes and reads that cross its 1 MiB blocks, seeks back into
// bytes still buffered and into bytes already written out, long reads that bypass the buffer.
// Each case runs the same steps on a byte vector and compares.
#include "TestFiles.h"
#include "driver/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace spoolcat;
using eatest::Bytes;

namespace {

constexpr std::int64_t MiB = 1 << 20;

// Seek to At (or carry on where the last step ended, when At is -1), then write or read Length bytes.
struct Step {
    std::int64_t At;
    std::size_t Length;
};

struct Case {
    std::string Name;
    std::vector<Step> Steps;
};

// Bytes that differ from step to step and along the file, so a misplaced byte shows.
Bytes Pattern(std::size_t step, std::size_t length)
{
    Bytes b(length);
    for (std::size_t i = 0; i < length; ++i)
        b[i] = static_cast<std::uint8_t>(step * 97 + i * 7 + (i >> 12));
    return b;
}

const std::vector<Case> kWriteCases = {
    {"PiecesAcrossBlocks", {{-1, 300}, {-1, MiB}, {-1, 7}, {-1, 3 * MiB + 5}, {-1, 1}}},
    {"PatchInsideTheBuffer", {{-1, 100}, {4, 4}, {100, 50}, {20, 3}, {150, 10}}},
    {"PatchAnEarlierBlock", {{-1, 2 * MiB + MiB / 2}, {10, 4}, {2 * MiB + MiB / 2, 10}, {MiB + 3, 2}}},
    {"OverwriteAcrossABoundary", {{-1, 2 * MiB}, {MiB - 3, 6}, {2 * MiB, 1}}},
    {"OverwriteAndExtend", {{-1, MiB - 10}, {MiB - 20, 40}, {-1, 5}}},
    {"ExactBlocks", {{-1, MiB}, {-1, MiB}, {0, 1}, {2 * MiB, MiB}}},
};

const std::vector<Case> kReadCases = {
    {"SmallPiecesAcrossBlocks", {{0, 8}, {-1, MiB - 10}, {-1, 8}, {-1, 3}, {-1, 100}}},
    {"LongReadFromAnOddPlace", {{5, 100}, {-1, 2 * MiB + 1}, {-1, 16}}},
    {"BackIntoTheBuffer", {{MiB + 100, 64}, {MiB + 40, 64}, {MiB + 10, 200}}},
    {"BackToAnEarlierBlock", {{2 * MiB, 10}, {3, 10}, {-1, MiB}}},
    {"ShortAtTheEnd", {{3 * MiB + 400, 1000}, {-1, 10}, {3 * MiB + 512, 1}}},
};

constexpr std::size_t kReadFileBytes = 3 * MiB + 512;

std::string CaseName(const testing::TestParamInfo<Case>& c)
{
    return c.param.Name;
}

} // namespace

class FileWrites : public testing::TestWithParam<Case> {};

TEST_P(FileWrites, LandWhereTheModelPutsThem)
{
    eatest::ScratchDir dir;
    Bytes model;
    {
        File f = File::Create("out.bin");
        std::int64_t at = 0;
        for (std::size_t i = 0; i < GetParam().Steps.size(); ++i) {
            const Step& step = GetParam().Steps[i];
            if (step.At >= 0) {
                at = step.At;
                f.Seek(at);
            }
            const Bytes bytes = Pattern(i, step.Length);
            f.Write(bytes);
            model.resize(std::max(model.size(), static_cast<std::size_t>(at) + bytes.size()));
            std::copy(bytes.begin(), bytes.end(), model.begin() + at);
            at += static_cast<std::int64_t>(bytes.size());
            ASSERT_EQ(f.Position(), at) << "step " << i;
        }
        f.Close();
    }
    const Bytes written = eatest::ReadFile("out.bin");
    ASSERT_EQ(written.size(), model.size());
    const auto diff = std::mismatch(written.begin(), written.end(), model.begin());
    EXPECT_TRUE(diff.first == written.end()) << "first wrong byte at " << (diff.first - written.begin());
}

INSTANTIATE_TEST_SUITE_P(File, FileWrites, testing::ValuesIn(kWriteCases),
                         CaseName);

class FileReads : public testing::TestWithParam<Case> {};

TEST_P(FileReads, ReturnWhatTheFileHolds)
{
    eatest::ScratchDir dir;
    const Bytes content = Pattern(1, kReadFileBytes);
    eatest::WriteFile("in.bin", content);
    File f = File::OpenRead("in.bin");
    EXPECT_EQ(f.Size(), static_cast<std::int64_t>(content.size()));
    std::size_t at = 0;
    for (std::size_t i = 0; i < GetParam().Steps.size(); ++i) {
        const Step& step = GetParam().Steps[i];
        if (step.At >= 0) {
            at = static_cast<std::size_t>(step.At);
            f.Seek(step.At);
        }
        Bytes got(step.Length, 0xA5);
        const std::size_t expected = std::min(step.Length, content.size() - std::min(at, content.size()));
        ASSERT_EQ(f.Read(got), expected) << "step " << i;
        got.resize(expected);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), content.begin() + static_cast<std::ptrdiff_t>(at)))
            << "step " << i;
        at += expected;
        ASSERT_EQ(f.Position(), static_cast<std::int64_t>(at)) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(File, FileReads, testing::ValuesIn(kReadCases),
                         CaseName);

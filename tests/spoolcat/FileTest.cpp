// The checked file's own buffering: writes and reads that cross its 1 MiB blocks, seeks back into
// bytes still buffered, into blocks handed to the worker thread and into bytes already written
// out, reads through the blocks read ahead, long reads that bypass the buffer, reads in place.
// Each case runs the same steps on a byte vector and compares. And a device that refuses writes:
// its failure, met on the worker thread, still ends the writing as a RunError.
#include "RunError.h"
#include "driver/File.h"
#include "support/ScratchDir.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace spoolcat;
using eatest::Bytes;

namespace {

constexpr std::int64_t MiB = 1 << 20;

// Seek to At (or carry on where the last step ended, when At is -1), then write or read Length
// bytes; a write step may flush afterwards, which writes the buffer out on the calling thread.
struct Step {
    std::int64_t At;
    std::size_t Length;
    bool Flush = false;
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

// A file of many blocks written in pieces that end at odd places, each followed by patches behind
// it the way chunk sizes are patched: in the buffer, in the block just handed over, three blocks
// back (written out by now, or not yet), and across a block boundary. A patch that overtook the
// block it patches would be overwritten by it.
Case PatchesBehindTheWriter()
{
    Case c{"PatchesIntoBlocksHandedOver", {}};
    std::int64_t end = 0;
    for (std::int64_t i = 0; i < 14; ++i) {
        const auto length = static_cast<std::size_t>(700001 + 4099 * i);
        c.Steps.push_back({end, length});
        end += static_cast<std::int64_t>(length);
        c.Steps.push_back({end - 5, 4});
        c.Steps.push_back({end - MiB - 2, 4});
        if (end > 3 * MiB)
            c.Steps.push_back({end - 3 * MiB + 7, 4});
        c.Steps.push_back({end / MiB * MiB - 3, 6});
    }
    return c;
}

const std::vector<Case> kWriteCases = {
    {"PiecesAcrossBlocks", {{-1, 300}, {-1, MiB}, {-1, 7}, {-1, 3 * MiB + 5}, {-1, 1}}},
    {"PatchInsideTheBuffer", {{-1, 100}, {4, 4}, {100, 50}, {20, 3}, {150, 10}}},
    {"PatchAnEarlierBlock", {{-1, 2 * MiB + MiB / 2}, {10, 4}, {2 * MiB + MiB / 2, 10}, {MiB + 3, 2}}},
    {"OverwriteAcrossABoundary", {{-1, 2 * MiB}, {MiB - 3, 6}, {2 * MiB, 1}}},
    {"OverwriteAndExtend", {{-1, MiB - 10}, {MiB - 20, 40}, {-1, 5}}},
    {"ExactBlocks", {{-1, MiB}, {-1, MiB}, {0, 1}, {2 * MiB, MiB}}},
    {"ManyBlocksInOneWrite", {{-1, 9 * MiB + 3}, {MiB - 1, 2}, {-1, 5 * MiB}}},
    {"FlushesBetweenHandOvers", {{-1, MiB}, {10, 4, true}, {MiB, MiB + 100, true}, {20, 4}, {-1, 3 * MiB}}},
    PatchesBehindTheWriter(),
};

constexpr std::size_t kReadFileBytes = 9 * MiB + 512;

// The whole file front to back in pieces that end at odd places: through every block read ahead,
// round the blocks more than once, and past the end.
Case StraightThrough()
{
    Case c{"StraightThroughTheReadAhead", {{0, 1}}};
    for (std::size_t at = 1; at <= kReadFileBytes; at += 300007)
        c.Steps.push_back({-1, 300007});
    return c;
}

const std::vector<Case> kReadCases = {
    {"SmallPiecesAcrossBlocks", {{0, 8}, {-1, MiB - 10}, {-1, 8}, {-1, 3}, {-1, 100}}},
    {"LongReadFromAnOddPlace", {{5, 100}, {-1, 2 * MiB + 1}, {-1, 16}}},
    {"BackIntoTheBuffer", {{MiB + 100, 64}, {MiB + 40, 64}, {MiB + 10, 200}}},
    {"BackToAnEarlierBlock", {{2 * MiB, 10}, {3, 10}, {-1, MiB}}},
    {"ShortAtTheEnd", {{9 * MiB + 400, 1000}, {-1, 10}, {9 * MiB + 512, 1}}},
    StraightThrough(),
    {"BackWhileReadingAhead", {{0, 10}, {-1, MiB}, {-1, MiB}, {MiB / 2, 100}, {-1, 3 * MiB}, {-1, 5}}},
    {"AheadOfTheReadAhead", {{0, 10}, {-1, MiB}, {6 * MiB + 1, 40}, {-1, MiB}, {2 * MiB, 8}}},
    {"BackAfterTheEnd", {{0, 1}, {-1, kReadFileBytes}, {MiB, 10}, {-1, 2 * MiB}}},
    {"LongReadsOnTheReadAhead", {{0, 1}, {-1, 2 * MiB}, {-1, 3 * MiB + 1}, {-1, 4 * MiB}}},
};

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
            if (step.Flush)
                f.Flush();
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

// Pieces read in place come back at the right bytes, through the blocks read ahead; a piece that
// lies in one block (blocks start at multiples of 1 MiB when reading starts at 0) is always
// served in place. One that is not served in place leaves the position for an ordinary read.
TEST(FileReadInPlace, ServesPiecesFromTheBlocks)
{
    eatest::ScratchDir dir;
    const Bytes content = Pattern(2, kReadFileBytes);
    eatest::WriteFile("in.bin", content);
    File f = File::OpenRead("in.bin");
    ASSERT_EQ(f.Size(), static_cast<std::int64_t>(content.size()));
    std::size_t at = 0;
    for (std::size_t step = 0; at < content.size(); ++step) {
        const std::size_t n = std::min<std::size_t>(content.size() - at, 1 + (step * 7919) % 90000);
        const std::span<const std::uint8_t> piece = f.ReadInPlace(n);
        Bytes got(piece.begin(), piece.end());
        if (piece.empty() && n > 0) {
            EXPECT_NE(at / MiB, (at + n - 1) / MiB) << "a piece inside one block was not served in place at " << at;
            ASSERT_EQ(f.Position(), static_cast<std::int64_t>(at));
            got.assign(n, 0);
            ASSERT_EQ(f.Read(got), n);
        }
        ASSERT_EQ(got.size(), n);
        ASSERT_TRUE(std::equal(got.begin(), got.end(), content.begin() + static_cast<std::ptrdiff_t>(at)))
            << "piece at " << at;
        at += n;
        ASSERT_EQ(f.Position(), static_cast<std::int64_t>(at));
    }
    EXPECT_TRUE(f.ReadInPlace(1).empty()) << "a piece past the end";
}

// Writing to a device that refuses writes must never end as a success, however much is written:
// in the buffer only, exactly one block, or many blocks handed to the worker thread. The failure
// names the file and the system's reason.
TEST(FileWriteFailure, NoWayToASuccessfulClose)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    for (const std::size_t size : {std::size_t{100}, std::size_t{MiB}, std::size_t{3 * MiB + 5}, std::size_t{9 * MiB}}) {
        std::optional<std::string> failure;
        try {
            File f = File::Create("/dev/full");
            f.Write(Pattern(0, size));
            f.Close();
        } catch (const RunError& e) {
            failure = e.what();
        }
        ASSERT_TRUE(failure) << size << " bytes written to /dev/full without a failure";
        EXPECT_NE(failure->find("'/dev/full': No space left on device"), std::string::npos) << *failure;
    }
}

// The failure of a block written on the worker thread is kept: after the call that reports it,
// every later write, seek, flush and close reports it again. A second failing file left to its
// destructor, with blocks still in the worker's hands, goes quietly.
TEST(FileWriteFailure, IsKeptOnceMet)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    File f = File::Create("/dev/full");
    const Bytes piece = Pattern(1, 64 * 1024);
    bool reported = false;
    try {
        for (int i = 0; i < 6 * 16; ++i)
            f.Write(piece);
        f.Flush();
    } catch (const RunError&) {
        reported = true;
    }
    ASSERT_TRUE(reported) << "6 MiB written to /dev/full and flushed without a failure";
    EXPECT_THROW(f.Write(piece), RunError);
    EXPECT_THROW(f.Seek(0), RunError);
    EXPECT_THROW(f.Flush(), RunError);
    File second = File::Create("/dev/full");
    try {
        second.Write(Pattern(2, 5 * MiB));
    } catch (const RunError&) {
        // Met already during the write, or left for the destructor: both are fine here.
    }
    try {
        f.Close();
        ADD_FAILURE() << "the close after a failed block write succeeded";
    } catch (const RunError& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    }
}

// The file layer's buffering: writes and reads that cross its 1 MiB blocks, seeks back into bytes
// still buffered and into bytes already written out, long reads that bypass the buffer, reads in
// place, copies from file to file. Each case runs the same steps on a byte vector and compares.
// And its failures: a device that refuses writes, reads past the end, the size limit, names that
// cannot be opened; and the output that replaces its target only when committed.
#include "io/AtomicOutputFile.h"
#include "io/File.h"
#include "io/FileError.h"
#include "support/Files.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace ea::io;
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
// it the way chunk sizes are patched: in the buffer, in the block just written out, three blocks
// back, and across a block boundary. A patch must land on the bytes it patches, whether they are
// still buffered or not.
Case PatchesBehindTheWriter()
{
    Case c{"PatchesBehindTheWriter", {}};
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
    {"FlushesBetweenBlocks", {{-1, MiB}, {10, 4, true}, {MiB, MiB + 100, true}, {20, 4}, {-1, 3 * MiB}}},
    PatchesBehindTheWriter(),
};

constexpr std::size_t kReadFileBytes = 9 * MiB + 512;

// The whole file front to back in pieces that end at odd places, through every block and past the
// end.
Case StraightThrough()
{
    Case c{"StraightThrough", {{0, 1}}};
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
    {"BackAfterReadingOn", {{0, 10}, {-1, MiB}, {-1, MiB}, {MiB / 2, 100}, {-1, 3 * MiB}, {-1, 5}}},
    {"JumpAhead", {{0, 10}, {-1, MiB}, {6 * MiB + 1, 40}, {-1, MiB}, {2 * MiB, 8}}},
    {"BackAfterTheEnd", {{0, 1}, {-1, kReadFileBytes}, {MiB, 10}, {-1, 2 * MiB}}},
    {"LongReadsInARow", {{0, 1}, {-1, 2 * MiB}, {-1, 3 * MiB + 1}, {-1, 4 * MiB}}},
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

// Pieces read in place come back at the right bytes, each in one piece even where it runs past
// the bytes buffered so far; only past the end of the file is a piece refused, with the position
// left for an ordinary read.
TEST(FileReadInPlace, ServesEveryPieceUpToTheEnd)
{
    eatest::ScratchDir dir;
    const Bytes content = Pattern(2, kReadFileBytes);
    eatest::WriteFile("in.bin", content);
    File f = File::OpenRead("in.bin");
    ASSERT_EQ(f.Size(), static_cast<std::int64_t>(content.size()));
    std::size_t at = 0;
    for (std::size_t step = 0; at < content.size(); ++step) {
        // Now and then a piece of a whole block, which never lies in what is buffered already.
        const std::size_t wanted = step % 50 == 49 ? static_cast<std::size_t>(MiB) : 1 + (step * 7919) % 90000;
        const std::size_t n = std::min(content.size() - at, wanted);
        const std::span<const std::uint8_t> piece = f.ReadInPlace(n);
        ASSERT_EQ(piece.size(), n) << "a piece of " << n << " bytes at " << at << " was not served in place";
        ASSERT_TRUE(std::equal(piece.begin(), piece.end(), content.begin() + static_cast<std::ptrdiff_t>(at)))
            << "piece at " << at;
        at += n;
        ASSERT_EQ(f.Position(), static_cast<std::int64_t>(at));
    }
    EXPECT_TRUE(f.ReadInPlace(1).empty()) << "a piece past the end";

    // A piece that the file ends before is refused without moving; the usual read gets the rest.
    f.Seek(static_cast<std::int64_t>(content.size()) - 10);
    EXPECT_TRUE(f.ReadInPlace(11).empty());
    EXPECT_EQ(f.Position(), static_cast<std::int64_t>(content.size()) - 10);
    Bytes rest(11);
    EXPECT_EQ(f.Read(rest), 10u);
    EXPECT_TRUE(f.ReadInPlace(MiB + 1).empty()) << "a piece larger than the buffer";
}

// Copies from one file to another: pieces of every size, read straight into the output's buffer,
// land where a plain write would have put them.
TEST(FileCopy, CopiesWhatTheInputHolds)
{
    eatest::ScratchDir dir;
    const Bytes content = Pattern(3, 5 * MiB + 77);
    eatest::WriteFile("in.bin", content);
    File in = File::OpenRead("in.bin");
    Bytes model;
    {
        File out = File::Create("out.bin");
        const Bytes head = Pattern(4, 1001);
        out.Write(head);
        model = head;
        std::size_t at = 0;
        for (const std::size_t n : {std::size_t{5}, std::size_t{MiB}, std::size_t{3}, std::size_t{2 * MiB + 9},
                                    std::size_t{0}, std::size_t{MiB - 1}}) {
            out.CopyFrom(in, static_cast<std::int64_t>(n));
            model.insert(model.end(), content.begin() + static_cast<std::ptrdiff_t>(at),
                         content.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
            ASSERT_EQ(in.Position(), static_cast<std::int64_t>(at));
            ASSERT_EQ(out.Position(), static_cast<std::int64_t>(model.size()));
        }
        out.Close();
    }
    EXPECT_TRUE(eatest::ReadFile("out.bin") == model);

    // More than the input still holds: refused before a byte is copied.
    File out = File::Create("short.bin");
    in.Seek(static_cast<std::int64_t>(content.size()) - 4);
    try {
        out.CopyFrom(in, 5);
        ADD_FAILURE() << "a copy past the end of the input succeeded";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Operation(), FileOperation::Read);
        EXPECT_EQ(e.Name(), "in.bin");
    }
    EXPECT_EQ(out.Position(), 0);
}

// Exact reads: all the bytes, or a failure that says where the file ends; nothing in between.
TEST(FileReadExact, FailsWhereTheFileEnds)
{
    eatest::ScratchDir dir;
    eatest::WriteFile("ten.bin", Pattern(5, 10));
    File f = File::OpenRead("ten.bin");
    const Bytes ten = Pattern(5, 10);
    Bytes four(4);
    f.ReadAt(6, four);
    EXPECT_EQ(four, Bytes(ten.begin() + 6, ten.end()));
    struct Case {
        std::int64_t At;
        std::size_t Length;
        const char* Reason;
    };
    for (const Case& c : {Case{7, 4, "it ends at 10, before the 4 bytes at 7"},
                          Case{10, 1, "it ends at 10, before the 1 bytes at 10"},
                          Case{12, 1, "position 12 is past its end"}}) {
        Bytes bytes(c.Length);
        try {
            f.ReadAt(c.At, bytes);
            ADD_FAILURE() << c.Length << " bytes read at " << c.At;
        } catch (const FileError& e) {
            EXPECT_EQ(e.Operation(), FileOperation::Read);
            EXPECT_FALSE(e.FromSystem());
            EXPECT_EQ(e.Reason(), c.Reason);
            EXPECT_EQ(std::string(e.what()), std::string("cannot read 'ten.bin': ") + c.Reason);
        }
    }
    Bytes none;
    f.ReadAt(10, none);
    EXPECT_EQ(f.Position(), 10);
}

// Writing to a device that refuses writes must never end as a success, however much is written:
// in the buffer only, exactly one block, or many blocks. The failure names the file and the
// system's reason.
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
        } catch (const FileError& e) {
            EXPECT_EQ(e.Operation(), FileOperation::Write);
            EXPECT_TRUE(e.FromSystem());
            failure = e.what();
        }
        ASSERT_TRUE(failure) << size << " bytes written to /dev/full without a failure";
        EXPECT_EQ(*failure, "cannot write '/dev/full': No space left on device");
    }
}

// A failed block write is kept: after the call that reports it, every later write, seek, flush
// and close reports it again. A second failing file left to its destructor goes quietly.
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
    } catch (const FileError&) {
        reported = true;
    }
    ASSERT_TRUE(reported) << "6 MiB written to /dev/full and flushed without a failure";
    EXPECT_THROW(f.Write(piece), FileError);
    EXPECT_THROW(f.Seek(0), FileError);
    EXPECT_THROW(f.Flush(), FileError);
    {
        File second = File::Create("/dev/full");
        second.Write(Pattern(2, MiB / 2)); // all still in the buffer when the destructor runs
    }
    try {
        f.Close();
        ADD_FAILURE() << "the close after a failed block write succeeded";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    }
}

TEST(FileFailures, NameTheFileAndTheSystemsReason)
{
    eatest::ScratchDir dir;
    try {
        File::OpenRead("missing.bin");
        ADD_FAILURE() << "a missing file opened";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Operation(), FileOperation::Open);
        EXPECT_EQ(e.Code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(std::string(e.what()), "cannot open 'missing.bin': No such file or directory");
    }
    try {
        File::Create("no/such/dir/out.bin");
        ADD_FAILURE() << "a file created in a missing folder";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Operation(), FileOperation::Create);
        EXPECT_EQ(std::string(e.what()), "cannot create 'no/such/dir/out.bin': No such file or directory");
    }
    File in = File::OpenRead(".");
    Bytes one(1);
    EXPECT_THROW(in.Read(one), FileError) << "reading a folder";
    File f = File::Create("out.bin");
    EXPECT_THROW(f.Seek(-1), FileError);
    EXPECT_THROW(f.Read(one), FileError) << "reading a file open for writing";
    EXPECT_THROW(File().Write(one), FileError) << "writing to no file";
}

TEST(FileWriteLimit, StopsBeforeWriting)
{
    eatest::ScratchDir dir;
    {
        File f = File::Create("limited.bin");
        f.SetWriteLimit(10);
        f.Write(Bytes(8, 1));
        try {
            f.Write(Bytes(3, 2));
            ADD_FAILURE() << "a write past the limit";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), "cannot write 'limited.bin': the file would pass its size limit of 10 bytes");
        }
        f.Write(Bytes(2, 3));
        f.Close();
    }
    EXPECT_EQ(eatest::ReadFile("limited.bin"), (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 3, 3}));
}

TEST(FileEmptySpans, MoveNothing)
{
    // An empty PCM hand-over or payload has no storage behind it (a null data pointer).
    eatest::ScratchDir dir;
    const Bytes five{1, 2, 3, 4, 5};
    {
        File f = File::Create("out.bin");
        f.Write(Bytes{});
        f.Write(five);
        f.Write(Bytes{});
        EXPECT_EQ(f.Position(), 5);
        f.Close();
    }
    EXPECT_EQ(eatest::ReadFile("out.bin"), five);
    File in = File::OpenRead("out.bin");
    Bytes none;
    EXPECT_EQ(in.Read(none), 0u);
    EXPECT_EQ(in.Position(), 0);
}

// A moved file goes on where it was, buffered bytes included; the one it was moved from is closed.
TEST(FileMove, KeepsTheBufferedBytes)
{
    eatest::ScratchDir dir;
    File a = File::Create("moved.bin");
    a.Write(Bytes{1, 2, 3});
    File b = std::move(a);
    EXPECT_FALSE(a.IsOpen());
    b.Write(Bytes{4});
    File c;
    c = std::move(b);
    c.Seek(0);
    c.Write(Bytes{9});
    c.Close();
    EXPECT_EQ(eatest::ReadFile("moved.bin"), (Bytes{9, 2, 3, 4}));
}

// --- The output that replaces its target ---------------------------------------------------------

namespace {

// The names in the working folder.
std::set<std::string> Names()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(AtomicOutputFile, ReplacesTheTargetOnlyWhenCommitted)
{
    eatest::ScratchDir dir;
    eatest::WriteFile("target.bin", Bytes{7, 7, 7});
    eatest::WriteFile("in.bin", Pattern(6, 3 * MiB));
    {
        AtomicOutputFile out("target.bin");
        out.Write(Pattern(7, 2 * MiB));
        EXPECT_EQ(Names().size(), 3u) << "the temporary file sits beside the target";
        EXPECT_EQ(eatest::ReadFile("target.bin"), (Bytes{7, 7, 7}));
        // Dropped without a commit: the temporary file goes, the target stays as it was.
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"in.bin", "target.bin"}));
    EXPECT_EQ(eatest::ReadFile("target.bin"), (Bytes{7, 7, 7}));

    {
        File in = File::OpenRead("in.bin");
        AtomicOutputFile out("target.bin");
        out.Write(Bytes{1, 2});
        out.CopyFrom(in, 3 * MiB);
        EXPECT_EQ(out.Position(), 3 * MiB + 2);
        out.Commit();
    }
    Bytes expected{1, 2};
    const Bytes content = Pattern(6, 3 * MiB);
    expected.insert(expected.end(), content.begin(), content.end());
    EXPECT_TRUE(eatest::ReadFile("target.bin") == expected);
    EXPECT_EQ(Names(), (std::set<std::string>{"in.bin", "target.bin"}));
}

TEST(AtomicOutputFile, FailuresNameTheFileThatFailed)
{
    eatest::ScratchDir dir;
    try {
        AtomicOutputFile out("no/such/dir/target.bin");
        ADD_FAILURE() << "an output made in a missing folder";
    } catch (const FileError& e) {
        // The target as the user named it, with the system's reason.
        EXPECT_EQ(e.Operation(), FileOperation::Create);
        EXPECT_EQ(e.Name(), "no/such/dir/target.bin");
        EXPECT_EQ(e.Code(), std::errc::no_such_file_or_directory);
    }
    // A write past the size limit, too, names the target.
    try {
        AtomicOutputFile out("limited.bin");
        out.SetWriteLimit(4);
        out.Write(Bytes{1, 2, 3, 4, 5});
        ADD_FAILURE() << "a write past the limit";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Operation(), FileOperation::Write);
        EXPECT_EQ(e.Name(), "limited.bin");
        EXPECT_FALSE(e.FromSystem());
    }
    // The disk fills up at the second block (the file layer's seam): the system's reason, the
    // target's name, and the same failure again at the commit.
    eatest::WriteFile("full.bin", Bytes{7});
    try {
        FailWritesFrom(2);
        AtomicOutputFile out("full.bin");
        try {
            out.Write(Pattern(1, 3 * MiB));
            ADD_FAILURE() << "a write on a full disk";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Operation(), FileOperation::Write);
            EXPECT_EQ(e.Name(), "full.bin");
            EXPECT_EQ(e.Code(), std::errc::no_space_on_device);
        }
        out.Commit();
        ADD_FAILURE() << "a commit after a lost block";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Name(), "full.bin");
        EXPECT_EQ(e.Code(), std::errc::no_space_on_device);
    }
    FailWritesFrom(0);
    EXPECT_EQ(Names(), (std::set<std::string>{"full.bin"}));
    EXPECT_EQ(eatest::ReadFile("full.bin"), Bytes{7});
    std::filesystem::remove("full.bin");
    // A folder in the target's place cannot be replaced by a file; the temporary file goes.
    std::filesystem::create_directories("target.bin/inside");
    try {
        AtomicOutputFile out("target.bin");
        out.Write(Bytes{1});
        out.Commit();
        ADD_FAILURE() << "a folder replaced by a file";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Operation(), FileOperation::Replace);
        EXPECT_EQ(e.Name(), "target.bin");
        EXPECT_TRUE(e.FromSystem());
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"target.bin"}));
}

// The file layer's buffering: writes and reads that cross its 1 MiB blocks, seeks back into bytes
// still buffered and into bytes already written out, long reads that bypass the buffer, reads in
// place, copies from file to file. Each case runs the same steps on a byte vector and compares.
// And its failures: a device that refuses writes, reads past the end, the size limit, names that
// cannot be opened; and the output that replaces its target only when committed: special files
// and links at the target's name, the temporary file's name, mode and owner, and its removal from
// another thread.
#include "io/AtomicOutputFile.h"
#include "io/File.h"
#include "io/FileError.h"
#include "platform/OutputFolder.h"
#include "support/Files.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// GoogleTest would print a case as its raw bytes, padding included.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.Name;
}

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
    // A folder in the target's place cannot be replaced by a file: refused before anything is made.
    std::filesystem::create_directories("target.bin/inside");
    try {
        AtomicOutputFile out("target.bin");
        ADD_FAILURE() << "an output over a folder";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Operation(), FileOperation::Create);
        EXPECT_EQ(e.Name(), "target.bin");
        EXPECT_EQ(e.Code(), std::errc::is_a_directory);
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"target.bin"}));
}

namespace {

struct stat StatOf(const char* name)
{
    struct stat s {};
    EXPECT_EQ(::stat(name, &s), 0) << name;
    return s;
}

// Everything a FIFO delivers until its writer closes it, read on a thread of its own.
class FifoReader {
public:
    explicit FifoReader(std::string name)
        : thread_([this, name = std::move(name)] { bytes_ = eatest::ReadFile(name); })
    {
    }
    Bytes Take()
    {
        thread_.join();
        return bytes_;
    }

private:
    Bytes bytes_;
    std::thread thread_;
};

} // namespace

// A FIFO or a device at the target's name (also behind a link) is written into as it is, never
// replaced by a plain file; nothing else appears beside it, and an output dropped without its
// commit leaves the special file alone.
TEST(AtomicOutputFile, SpecialFilesAreWrittenIntoNotReplaced)
{
    eatest::ScratchDir dir;
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    std::filesystem::create_symlink("pipe", "to-pipe");
    const Bytes data = Pattern(3, 2 * MiB + 5);
    for (const char* name : {"pipe", "to-pipe"}) {
        SCOPED_TRACE(name);
        FifoReader reader("pipe");
        {
            AtomicOutputFile out(name);
            EXPECT_TRUE(out.WritesInPlace());
            out.Write(data);
            out.Commit();
        }
        EXPECT_TRUE(reader.Take() == data);
        EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status("pipe")));
        EXPECT_TRUE(std::filesystem::is_symlink("to-pipe"));
        EXPECT_EQ(Names(), (std::set<std::string>{"pipe", "to-pipe"}));
    }
    {
        FifoReader reader("pipe");
        {
            AtomicOutputFile out("pipe");
            out.Write(Bytes{1, 2});
        }
        EXPECT_EQ(reader.Take(), (Bytes{1, 2}));
        EXPECT_TRUE(std::filesystem::is_fifo("pipe"));
    }

    // A null device made here: it stays a device, and the bytes go where a null device puts them.
    if (::mknod("null", S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node may be made here (mknod needs root): the FIFO cases ran";
    {
        AtomicOutputFile out("null");
        out.Write(data);
        out.Commit();
    }
    EXPECT_TRUE(S_ISCHR(StatOf("null").st_mode));
    EXPECT_EQ(Names(), (std::set<std::string>{"null", "pipe", "to-pipe"}));
}

// A link at the target's name is followed, through further links, to the file it ends at: that file
// is replaced (or made, when the link dangles) and every link stays. A loop of links is refused.
TEST(AtomicOutputFile, LinksAreFollowedAndKept)
{
    eatest::ScratchDir dir;
    std::filesystem::create_directory("real");
    eatest::WriteFile("real/target.bin", Bytes{7});
    std::filesystem::create_symlink("real/target.bin", "out.bin");
    std::filesystem::create_symlink("out.bin", "twice.bin");
    std::filesystem::create_symlink("real/new.bin", "dangling.bin");
    for (const char* name : {"twice.bin", "dangling.bin"}) {
        AtomicOutputFile out(name);
        out.Write(Bytes{1, 2, 3});
        out.Commit();
    }
    EXPECT_EQ(eatest::ReadFile("real/target.bin"), (Bytes{1, 2, 3}));
    EXPECT_EQ(eatest::ReadFile("real/new.bin"), (Bytes{1, 2, 3}));
    for (const char* link : {"out.bin", "twice.bin", "dangling.bin"})
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
    EXPECT_EQ(Names(), (std::set<std::string>{"real", "out.bin", "twice.bin", "dangling.bin"}));

    std::filesystem::create_symlink("loop-b", "loop-a");
    std::filesystem::create_symlink("loop-a", "loop-b");
    try {
        AtomicOutputFile out("loop-a");
        ADD_FAILURE() << "an output through a loop of links";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Operation(), FileOperation::Create);
        EXPECT_EQ(e.Name(), "loop-a");
        EXPECT_EQ(e.Code(), std::errc::too_many_symbolic_link_levels);
    }
}

// The replaced file's permission bits and owner carry over to the file that replaces it; a new
// file gets the usual bits of the process's mask.
TEST(AtomicOutputFile, ReplacedFileKeepsItsModeAndOwner)
{
    eatest::ScratchDir dir;
    for (const mode_t mode : {mode_t{0640}, mode_t{0600}, mode_t{0755}}) {
        eatest::WriteFile("keep.bin", Bytes{7});
        ASSERT_EQ(::chmod("keep.bin", mode), 0);
        AtomicOutputFile out("keep.bin");
        out.Write(Bytes{1});
        out.Commit();
        EXPECT_EQ(StatOf("keep.bin").st_mode & 07777, mode);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    {
        AtomicOutputFile out("new.bin");
        out.Commit();
    }
    EXPECT_EQ(StatOf("new.bin").st_mode & 07777, 0666 & ~mask);

    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another owner: the permission bits were checked";
    ASSERT_EQ(::chown("keep.bin", 1234, 2345), 0);
    {
        AtomicOutputFile out("keep.bin");
        out.Write(Bytes{2});
        out.Commit();
    }
    const struct stat kept = StatOf("keep.bin");
    EXPECT_EQ(kept.st_uid, 1234u);
    EXPECT_EQ(kept.st_gid, 2345u);
    EXPECT_EQ(eatest::ReadFile("keep.bin"), Bytes{2});
}

// Any name a file may have works, up to the 255 bytes of a name: the temporary name keeps at most
// 64 bytes of it, cut between characters. The temporary file is made only where nothing stands,
// so a link planted under its name is never followed.
TEST(AtomicOutputFile, AnyLegalNameAndAShortExclusiveTemporary)
{
    eatest::ScratchDir dir;
    std::string wide;
    for (int i = 0; i < 85; ++i)
        wide += "\u97f3"; // three bytes each
    for (const std::string& name : {std::string(251, 'a') + ".wav", wide}) {
        ASSERT_EQ(name.size(), 255u);
        {
            AtomicOutputFile out(name);
            out.Write(Pattern(4, 1000));
            std::set<std::string> names = Names();
            ASSERT_EQ(names.size(), 1u);
            const std::string temporary = *names.begin();
            EXPECT_LE(temporary.size(), 64u + 13u) << temporary;
            const std::size_t stem = temporary.size() - 13;
            EXPECT_EQ(temporary.substr(0, stem), name.substr(0, stem));
            EXPECT_EQ(stem, name[0] == 'a' ? 64u : 63u) << "cut inside a character";
            out.Commit();
        }
        EXPECT_EQ(eatest::ReadFile(name), Pattern(4, 1000));
        std::filesystem::remove(name);
    }

    eatest::WriteFile("victim.bin", Bytes{7});
    std::filesystem::create_symlink("victim.bin", "planted.tmp");
    std::error_code ec;
    const ea::platform::OutputFolder folder = ea::platform::OutputFolder::Open("", ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(folder.CreateNew("planted.tmp", nullptr, ec), nullptr);
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_EQ(eatest::ReadFile("victim.bin"), Bytes{7});
}

// What an interruption does, called from another thread: the temporary files of unfinished outputs
// go, the targets stay as they were, and a finished output is not touched. More live outputs than
// the registry holds still work.
TEST(AtomicOutputFile, UnfinishedOutputsAreRemovedFromAnyThread)
{
    eatest::ScratchDir dir;
    eatest::WriteFile("old.bin", Bytes{7});
    {
        AtomicOutputFile done("done.bin");
        done.Write(Bytes{1});
        done.Commit();
    }
    {
        AtomicOutputFile out("old.bin");
        out.Write(Pattern(5, 3 * MiB));
        AtomicOutputFile second("second.bin");
        EXPECT_EQ(Names().size(), 4u);
        std::thread([] { RemoveUnfinishedOutputs(); }).join();
        EXPECT_EQ(Names(), (std::set<std::string>{"old.bin", "done.bin"}));
        EXPECT_THROW(out.Commit(), FileError);
    }
    EXPECT_EQ(eatest::ReadFile("old.bin"), Bytes{7});
    EXPECT_EQ(eatest::ReadFile("done.bin"), Bytes{1});

    std::vector<std::unique_ptr<AtomicOutputFile>> many;
    for (int i = 0; i < 80; ++i) {
        many.push_back(std::make_unique<AtomicOutputFile>("many" + std::to_string(i)));
        many.back()->Write(Bytes{static_cast<std::uint8_t>(i)});
    }
    for (auto& out : many)
        out->Commit();
    many.clear();
    EXPECT_EQ(eatest::ReadFile("many79"), Bytes{79});
    EXPECT_EQ(Names().size(), 82u);
}

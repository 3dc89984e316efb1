// The console programs' outputs when things go wrong around them: a real signal sent to the real
// program in the middle of a run (no temporary file left, the old output untouched, the signal's
// own status), an output name that is a device or a FIFO (written into, never replaced), and the
// order of the system calls that put an output in place (data synced before the rename).
#include "support/AviFixture.h"
#include "support/Command.h"
#include "support/EaStream.h"
#include "support/Files.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using eatest::Bytes;
using eatest::Quote;

namespace {

const std::string kSpoolcat = SPOOLCAT_EXE;
const std::string kReelbinderCli = REELBINDER_CLI_EXE;
#ifdef TONESMITH_CLI_EXE
const std::string kTonesmithCli = TONESMITH_CLI_EXE;
#endif

const Bytes kOld{'o', 'l', 'd'};

// A movie of many large frames whose payloads are holes in a sparse file: big to decode, cheap to
// make.
void WriteSparseMovie(const std::string& name, std::uint32_t frames, std::uint32_t frameBytes)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const Bytes header = eatest::Chunk("MVhd", eatest::MovieHeader(64, 48, frames, frameBytes, 25, 1));
    ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), static_cast<ssize_t>(header.size()));
    off_t at = static_cast<off_t>(header.size());
    for (std::uint32_t i = 0; i < frames; ++i) {
        Bytes head{'M', 'V', '0', static_cast<std::uint8_t>(i == 0 ? 'K' : 'F')};
        eatest::AppendLE32(head, frameBytes + 8);
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), at), 8);
        at += static_cast<off_t>(frameBytes) + 8;
    }
    ASSERT_EQ(::ftruncate(fd, at), 0);
    ::close(fd);
}

// Two minutes of stereo tones: several seconds of encoding.
void WriteLongSound(const std::string& name)
{
    if (!eatest::HaveProgram("sox"))
        GTEST_FAIL() << "sox is needed (scripts/install-deps installs it)";
    ASSERT_EQ(eatest::Run("sox -n -r 44100 -c 2 -b 16 " + Quote(name) + " synth 120 sine 440 sine 620").ExitCode, 0);
}

void WriteAvi(const std::string& name, std::size_t frames)
{
    eatest::AviRecipe recipe;
    recipe.Rate = 25;
    recipe.Scale = 1;
    for (std::size_t i = 0; i < frames; ++i)
        recipe.Movi.push_back(eatest::VideoChunk(recipe, eatest::FakeFrame(i, 100 + i, i == 0), i == 0));
    eatest::WriteFile(name, eatest::BuildAvi(recipe));
}

bool HasTemporary(const eatest::ScratchDir& dir)
{
    for (const std::string& name : dir.Names())
        if (name.ends_with(".tmp"))
            return true;
    return false;
}

// A run of one program on an input big enough to be interrupted, and the output it replaces.
struct Interruptible {
    const char* Name;
    void (*MakeInput)();
    std::vector<std::string> Arguments;
    std::string Output;
};

std::vector<Interruptible> Programs()
{
    std::vector<Interruptible> programs{
        {"spoolcat", [] { WriteSparseMovie("big.vp6", 1000, 512 << 10); }, {kSpoolcat, "-q", "big.vp6"}, "big.avi"},
        {"reelbinder-cli",
         [] {
             WriteAvi("in.avi", 10);
             WriteLongSound("in.wav");
         },
         {kReelbinderCli, "in.avi", "-a", "in.wav", "-o", "out.vp6"},
         "out.vp6"},
    };
#ifdef TONESMITH_CLI_EXE
    programs.push_back(
        {"tonesmith-cli", [] { WriteLongSound("in.wav"); }, {kTonesmithCli, "in.wav", "out.asf"}, "out.asf"});
#endif
    return programs;
}

} // namespace

// Ctrl-C, a kill and a closed terminal in the middle of a run: the program removes its temporary
// output, leaves the file it would have replaced as it was, and ends by the signal itself (which a
// shell reports as 128 + the signal's number).
TEST(Interrupted, RunLeavesNothingBehindAndEndsByTheSignal)
{
    for (const Interruptible& program : Programs()) {
        SCOPED_TRACE(program.Name);
        eatest::ScratchDir dir;
        program.MakeInput();
        if (HasFatalFailure())
            return;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(strsignal(signal));
            eatest::WriteFile(program.Output, kOld);
            const std::set<std::string> before = dir.Names();

            eatest::RunningProgram run(program.Arguments);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!HasTemporary(dir) && run.Running() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(run.Running()) << "the run ended before it could be interrupted";
            ASSERT_TRUE(HasTemporary(dir)) << "no temporary output appeared";
            run.Signal(signal);
            const int status = run.Wait();

            EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
            EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal);
            EXPECT_EQ(dir.Names(), before);
            EXPECT_EQ(eatest::ReadFile(program.Output), kOld);
        }
    }
}

// A shell's status for the interrupted program, and a signal the program was started ignoring
// (as nohup starts it) stays ignored: the run goes on to its end.
TEST(Interrupted, ShellSeesTheSignalsStatusAndIgnoredSignalsStayIgnored)
{
    eatest::ScratchDir dir;
    WriteSparseMovie("big.vp6", 300, 512 << 10);
    // A shell that becomes the program (so that it runs in the foreground, not ignoring Ctrl-C as a
    // background job does) after starting a helper that signals it once its output is under way;
    // the outer shell prints the status it sees.
    const auto interrupt = [&](const std::string& setUp, const std::string& signal) {
        std::ofstream script("interrupt.sh");
        script << setUp << "pid=$$\n"
               << "(for i in $(seq 1 20000); do ls | grep -q '[.]tmp$' && break; sleep 0.001; done; kill -" << signal
               << " $pid) &\n"
               << "exec " << Quote(kSpoolcat) << " -q big.vp6\n";
        script.close();
        const auto r = eatest::Run("{ sh interrupt.sh; echo $?; } 2>/dev/null");
        fs::remove("interrupt.sh");
        return r.Out;
    };
    EXPECT_EQ(interrupt("", "INT"), "130\n");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"big.vp6"}));
    EXPECT_EQ(interrupt("", "TERM"), "143\n");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"big.vp6"}));

    EXPECT_EQ(interrupt("trap '' HUP\n", "HUP"), "0\n");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"big.vp6", "big.avi"}));
}

// An output name that is a FIFO or a device node made here: each program writes into it and leaves
// it what it was. Through a FIFO a reader gets what a plain file would hold, for the files written
// front to back (the movie builder's, the encoder's); spoolcat's AVI and WAV, whose sizes are filled
// in at their end, cannot go through one, which it says.
TEST(SpecialOutputs, AreWrittenIntoNotReplaced)
{
    eatest::ScratchDir dir;
    Bytes movie = eatest::Chunk("MVhd", eatest::MovieHeader(16, 16, 2, 4, 25, 1));
    eatest::Append(movie, eatest::Chunk("MV0K", Bytes{1, 2, 3, 4}));
    eatest::Append(movie, eatest::Chunk("MV0F", Bytes{5, 6, 7}));
    eatest::WriteFile("tiny.vp6", movie);
    WriteAvi("in.avi", 3);
    struct Case {
        const char* Name;
        std::string Arguments; // FOLDER stands for the output's folder
        std::string Output;    // the output's name in it
        bool ThroughFifo;
    };
    std::vector<Case> cases{
        {"spoolcat", Quote(kSpoolcat) + " -q -o FOLDER tiny.vp6", "tiny.avi", false},
        {"reelbinder-cli", Quote(kReelbinderCli) + " in.avi -o FOLDER/out.vp6", "out.vp6", true},
    };
#ifdef TONESMITH_CLI_EXE
    ASSERT_EQ(eatest::Run("sox -n -r 22050 -c 1 -b 16 short.wav synth 0.5 sine 440").ExitCode, 0);
    cases.push_back({"tonesmith-cli", Quote(kTonesmithCli) + " short.wav FOLDER/out.asf", "out.asf", true});
#endif
    const auto run = [](const Case& c, const std::string& folder, const std::string& before) {
        std::string line = c.Arguments;
        line.replace(line.find("FOLDER"), 6, folder);
        return eatest::Run("(" + before + line + "; s=$?; wait; exit $s)");
    };
    const bool devices = ::mknod("probe", S_IFCHR | 0666, makedev(1, 3)) == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string plain = std::string(c.Name) + "-plain", fifo = std::string(c.Name) + "-fifo",
                          device = std::string(c.Name) + "-device";
        for (const std::string& folder : {plain, fifo, device})
            fs::create_directory(folder);
        auto r = run(c, plain, "");
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const Bytes expected = eatest::ReadFile(plain + "/" + c.Output);

        const std::string fifoName = fifo + "/" + c.Output;
        ASSERT_EQ(::mkfifo(fifoName.c_str(), 0600), 0);
        r = run(c, fifo, "cat " + fifoName + " > " + fifo + ".got & ");
        EXPECT_TRUE(fs::is_fifo(fifoName));
        EXPECT_EQ(std::distance(fs::directory_iterator(fifo), fs::directory_iterator()), 1);
        if (c.ThroughFifo) {
            EXPECT_EQ(r.ExitCode, 0) << r.Err;
            EXPECT_TRUE(eatest::ReadFile(fifo + ".got") == expected);
        } else {
            EXPECT_EQ(r.ExitCode, 1);
            EXPECT_NE(r.Err.find("cannot seek in '" + fifoName + "': Illegal seek"), std::string::npos) << r.Err;
        }

        if (!devices)
            continue;
        const std::string deviceName = device + "/" + c.Output;
        ASSERT_EQ(::mknod(deviceName.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        r = run(c, device, "");
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        struct stat node {};
        ASSERT_EQ(::stat(deviceName.c_str(), &node), 0);
        EXPECT_TRUE(S_ISCHR(node.st_mode));
        EXPECT_EQ(std::distance(fs::directory_iterator(device), fs::directory_iterator()), 1);
    }
    if (!devices)
        GTEST_SKIP() << "no device node may be made here (mknod needs root): the FIFO cases ran";
}

// The output's data reaches the disk before it is renamed into place, and the folder's entry after.
TEST(OutputInPlace, DataIsSyncedBeforeTheRename)
{
    if (!eatest::HaveProgram("strace"))
        GTEST_FAIL() << "strace is needed (scripts/install-deps installs it)";
    eatest::ScratchDir dir;
    Bytes movie = eatest::Chunk("MVhd", eatest::MovieHeader(16, 16, 1, 4, 25, 1));
    eatest::Append(movie, eatest::Chunk("MV0K", Bytes{1, 2, 3, 4}));
    eatest::WriteFile("tiny.vp6", movie);
    // The leak checker of a sanitizer build cannot work under ptrace; the calls are what is looked at.
    const auto r = eatest::Run("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -qq -o trace.txt "
                               "-e trace=fsync,fdatasync,rename,renameat,renameat2 " +
                               Quote(kSpoolcat) + " -q tiny.vp6");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::ifstream in("trace.txt");
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);)
        calls.push_back(line.substr(0, line.find('(')));
    const auto rename =
        std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.starts_with("rename"); });
    ASSERT_NE(rename, calls.end());
    EXPECT_NE(std::find(calls.begin(), rename, "fsync"), rename) << "no sync before the rename";
    EXPECT_NE(std::find(rename, calls.end(), "fsync"), calls.end()) << "the folder is not synced after it";
}

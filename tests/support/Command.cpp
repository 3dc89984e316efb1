// Shell commands for the tests.
#include "support/Command.h"

#include <array>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include <csignal>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's environment, handed to posix_spawn so that the child inherits the test's
// variables.
extern char** environ;

namespace eatest {

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

CommandResult Run(const std::string& commandLine)
{
    // The process id plus this counter gives each call its own error file, so concurrent calls and
    // test processes running side by side do not share one.
    static std::atomic<int> counter{0};
    const fs::path errFile = fs::temp_directory_path() /
                             ("eat-test-stderr-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    CommandResult result;
    // popen runs the line through the shell. Standard output comes back through the pipe, and
    // error output goes to the temporary file given by the appended redirection.
    std::FILE* pipe = ::popen((commandLine + " 2>" + Quote(errFile)).c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + commandLine);
    std::array<char, 65536> buffer{};
    std::size_t got = 0;
    // Reads until fread returns 0, draining all output before pclose waits, so the command never
    // blocks on a full pipe.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.Out.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    // pclose gives a wait status; a command ended by a signal gets -1 here, while "not found" from
    // the shell is a normal exit code.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after pclose has reaped the shell, so its error output is complete.
    result.Err = Slurp(errFile);
    std::error_code ignored;
    // The error_code overload keeps a missing file from throwing.
    fs::remove(errFile, ignored);
    return result;
}

std::string Quote(const fs::path& text)
{
    // Each single quote becomes '\'' (close the quote, an escaped quote, reopen): it's gives
    // 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool HaveProgram(const std::string& name)
{
    // Caches negative answers too, so a missing program is probed only once.
    static std::map<std::string, bool> found;
    const auto known = found.find(name);
    if (known != found.end())
        return known->second;
    // command -v exits 0 only when the shell finds the name.
    const bool have = Run("command -v " + name + " >/dev/null").ExitCode == 0;
    found.emplace(name, have);
    return have;
}

RunningProgram::RunningProgram(const std::vector<std::string>& arguments)
{
    // The pointers point into arguments' strings, which outlive the spawn call; execve's argv type
    // is not const, hence the cast, and the list must end in a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // In the child, standard input reads from /dev/null and both outputs write to it.
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored signal actions survive exec. Resetting these five to their default actions, and
    // clearing the mask, lets the program be stopped by a signal even when the test ignores or
    // blocks it.
    sigset_t usual, none;
    sigemptyset(&usual);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        sigaddset(&usual, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &usual);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without these flags the default set and mask above would not be applied.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // posix_spawn does no PATH search, so arguments[0] must be a path; it returns an error number
    // instead of setting errno.
    const int failed = posix_spawn(&pid_, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
}

RunningProgram::~RunningProgram()
{
    // Running() reaps a child that has already ended; only a live one is killed and then waited
    // for.
    if (Running()) {
        ::kill(pid_, SIGKILL);
        Wait();
    }
}

bool RunningProgram::Running()
{
    // Once status_ is set the child has been reaped and its pid may belong to another process, so
    // no later call touches it.
    if (status_)
        return false;
    int status = 0;
    // WNOHANG returns 0 while the child still runs.
    if (::waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = status;
    return !status_;
}

void RunningProgram::Signal(int signal)
{
    if (!status_)
        ::kill(pid_, signal);
}

int RunningProgram::Wait()
{
    if (!status_) {
        int status = 0;
        // Retries a wait cut short by a signal.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = status;
    }
    // The stored status is returned on this and every later call.
    return *status_;
}

} // namespace eatest

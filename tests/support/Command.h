// Running a program from a test: a shell command line with its output, error output and exit
// status captured, the quoting that puts a name safely into such a line, and a program started
// without a shell, to be sent a signal while it runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace eatest {

struct CommandResult {
    int ExitCode = -1; // -1 when the command did not exit normally
    std::string Out;
    std::string Err;
};

// Runs a shell command line; standard output and error are captured separately.
CommandResult Run(const std::string& commandLine);

// A name or argument in single quotes for the shell.
std::string Quote(const std::filesystem::path& text);

// Whether the shell finds the program (looked up once per name).
bool HaveProgram(const std::string& name);

// A program run as a child of the test (no shell between), its output and error output thrown
// away, with the usual actions for the signals that end a program, whatever the test's own are. The destructor kills
// and reaps one that still runs.
class RunningProgram {
public:
    // arguments[0] is the program's path. Throws std::runtime_error when it cannot be started.
    explicit RunningProgram(const std::vector<std::string>& arguments);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // False once the program has ended.
    bool Running();
    void Signal(int signal);
    // Waits for the end; the wait status (WIFSIGNALED, WTERMSIG, WEXITSTATUS read it).
    int Wait();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace eatest

// Shell commands for the tests.
#include "support/Command.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace eatest {

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

CommandResult Run(const std::string& commandLine)
{
    static std::atomic<int> counter{0};
    const fs::path errFile = fs::temp_directory_path() /
                             ("eat-test-stderr-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    CommandResult result;
    std::FILE* pipe = ::popen((commandLine + " 2>" + Quote(errFile)).c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + commandLine);
    std::array<char, 65536> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.Out.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Err = Slurp(errFile);
    std::error_code ignored;
    fs::remove(errFile, ignored);
    return result;
}

std::string Quote(const fs::path& text)
{
    std::string quoted = "'";
    for (const char c : text.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool HaveProgram(const std::string& name)
{
    static std::map<std::string, bool> found;
    const auto known = found.find(name);
    if (known != found.end())
        return known->second;
    const bool have = Run("command -v " + name + " >/dev/null").ExitCode == 0;
    found.emplace(name, have);
    return have;
}

} // namespace eatest

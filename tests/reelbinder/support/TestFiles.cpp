// Files for the tests.
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include <sys/wait.h>

#ifndef EAT_SHARED_DIR
#error "EAT_SHARED_DIR must name the shared reference data folder"
#endif

namespace fixture {

TempDir::TempDir()
{
    std::random_device seed;
    for (;;) {
        // Draws random names until create_directory makes a new folder; it returns false for a
        // name that is taken, and the loop tries again.
        path_ = std::filesystem::temp_directory_path() / ("moviemux-test-" + std::to_string(seed()));
        if (std::filesystem::create_directory(path_))
            break;
    }
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing; a failure to remove is ignored.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::set<std::string> TempDir::Names() const
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.insert(entry.path().filename().string());
    return names;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& name)
{
    std::ifstream in(name, std::ios::binary);
    // A failed EXPECT does not return, so a file that cannot be opened gives an empty vector.
    EXPECT_TRUE(in) << "cannot open " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& name, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE returns from WriteFile only; the calling test goes on.
    ASSERT_TRUE(out) << "cannot write " << name;
}

std::filesystem::path SharedSamples()
{
    const std::filesystem::path samples = std::filesystem::path(EAT_SHARED_DIR) / "samples";
    // The empty path lets callers skip when the samples are not there.
    return std::filesystem::is_directory(samples) ? samples : std::filesystem::path();
}

int RunCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    // A shell killed by a signal, or one that did not run, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveFfmpeg()
{
    // The static makes ffmpeg checked once per process.
    static const bool have = RunCommand("ffmpeg -version >/dev/null 2>&1") == 0;
    return have;
}

std::string ShellQuoted(const std::filesystem::path& name)
{
    std::string quoted = "'";
    for (const char c : name.string()) {
        // Each quote becomes close, escaped quote, reopen: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace fixture

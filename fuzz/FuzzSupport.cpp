// Scratch folder, input files and console for the fuzz targets.
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>

namespace fuzz {

namespace {

std::filesystem::path& ScratchPath()
{
    static std::filesystem::path path;
    return path;
}

void RemoveScratchDir()
{
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(ScratchPath(), ec);
}

} // namespace

void EnterScratchDir(const std::string& purpose)
{
    std::random_device seed;
    std::filesystem::path path;
    do
        path = std::filesystem::temp_directory_path() / ("eat-fuzz-" + purpose + "-" + std::to_string(seed()));
    while (!std::filesystem::create_directory(path));
    ScratchPath() = path;
    std::filesystem::current_path(path);
    std::atexit(RemoveScratchDir);
}

void ClearScratchDir()
{
    for (const auto& entry : std::filesystem::directory_iterator(ScratchPath()))
        std::filesystem::remove_all(entry.path());
}

std::string ScratchNames()
{
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchPath()))
        names += entry.path().filename().string() + " ";
    return names;
}

void WriteInput(const std::filesystem::path& name, std::span<const std::uint8_t> bytes)
{
    // A new file, not a truncated one: ext4 writes a file truncated and rewritten back to disk
    // at its close, which would make each run wait for the disk.
    std::filesystem::remove(name);
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        Fail("cannot write the input file " + name.string());
}

void SilenceConsole()
{
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
}

void Fail(const std::string& what)
{
    std::fprintf(stderr, "==fuzz target== %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz

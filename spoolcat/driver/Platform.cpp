// Platform layer: POSIX on Linux, the C runtime and console API on Windows.
#include "driver/Platform.h"

#include <cstdlib>
#include <iostream>

#ifdef _WIN32
#include "platform/Utf8.h"
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/types.h>
#include <unistd.h>
#endif

namespace spoolcat::platform {

std::FILE* OpenFile(const std::string& path, const char* mode)
{
#ifdef _WIN32
    // The name is UTF-8: the wide call opens any name, the narrow one only the code page's.
    return _wfopen(ea::utf8::Widen(path).c_str(), ea::utf8::Widen(mode).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

bool SeekFile(std::FILE* file, std::int64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::int64_t FileLength(std::FILE* file)
{
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0)
        return -1;
    return _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    return static_cast<std::int64_t>(ftello(file));
#endif
}

bool IsPathSeparator(char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

std::string_view BannerBullet()
{
#ifdef _WIN32
    return "\xFE"; // the square in the console's OEM code page
#else
    return "\u25A0";
#endif
}

namespace {

bool ColoursWanted()
{
    if (std::getenv("NO_COLOR") != nullptr)
        return false;
#ifdef _WIN32
    // A console, not merely a character device such as NUL.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

} // namespace

void SetConsoleColour(int attribute)
{
    static const bool wanted = ColoursWanted();
    if (!wanted)
        return;
    std::cout.flush();
#ifdef _WIN32
    SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), static_cast<WORD>(attribute));
#else
    switch (attribute) {
    case 12: std::cout << "\x1b[91m"; break;
    case 10: std::cout << "\x1b[92m"; break;
    default: std::cout << "\x1b[0m"; break;
    }
#endif
}

} // namespace spoolcat::platform

// What reelbinder-cli needs to know about its console, on Windows and on POSIX systems.
#include "Console.h"

#include <cstdio>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace reelbinder_cli {

bool StandardErrorIsTerminal()
{
#ifdef _WIN32
    // A console, not merely a character device such as NUL.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

} // namespace reelbinder_cli

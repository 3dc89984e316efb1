// The console: the Windows console API on Windows, isatty and ANSI codes elsewhere.
#include "platform/Console.h"

#include "platform/WindowsApi.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace ea::platform {

// GetConsoleMode succeeds only on a console handle, so output redirected to a file, a pipe or NUL
// counts as no terminal.
bool IsTerminal(StandardStream stream)
{
#ifdef _WIN32
    // A console, not merely a character device such as NUL.
    const HANDLE handle = GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
#else
    return isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) != 0;
#endif
}

namespace {

// All three conditions must hold; any one of them turns colour off.
bool ColoursWanted()
{
    return std::getenv("NO_COLOR") == nullptr && !IsDumbTerminal() && IsTerminal(StandardStream::Output);
}

} // namespace

bool IsDumbTerminal()
{
    const char* term = std::getenv("TERM");
    return term != nullptr && std::string_view(term) == "dumb";
}

void SetConsoleColour(int attribute)
{
    // Decided once, on the first call; later changes to NO_COLOR, TERM or the stream are not seen.
    static const bool wanted = ColoursWanted();
    if (!wanted)
        return;
    // Text already queued comes out in the old colour before the attribute changes.
    std::cout.flush();
#ifdef _WIN32
    SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), static_cast<WORD>(attribute));
#else
    // Only 12 and 10 get their own colours; 7 and any other value reset to the default.
    switch (attribute) {
    case 12: std::cout << "\x1b[91m"; break;
    case 10: std::cout << "\x1b[92m"; break;
    default: std::cout << "\x1b[0m"; break;
    }
#endif
}

} // namespace ea::platform

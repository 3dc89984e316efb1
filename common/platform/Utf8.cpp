// UTF-8 at the programs' edges: the wide Windows API on Windows, the bytes as they are elsewhere.
#include "platform/Utf8.h"

#include <cstdio>

#ifdef _WIN32
#include "platform/Console.h"
#include "platform/WindowsApi.h"

#include <shellapi.h>

#include <memory>
#endif

namespace ea::utf8 {

#ifdef _WIN32

// Converts in two passes: the first call, given no buffer, returns how many UTF-16 units the text
// needs, and the second fills a string of exactly that size.
std::wstring Widen(std::string_view text)
{
    // An empty text returns before the conversion, which takes no zero length.
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), wide);
    return result;
}

std::string Narrow(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), bytes, nullptr, nullptr);
    return result;
}

namespace {

// Frees the array that CommandLineToArgvW returns, which LocalFree must release.
struct LocalFreeDeleter {
    void operator()(LPWSTR* p) const noexcept { LocalFree(p); }
};

} // namespace

std::vector<std::string> Arguments(int argc, char** argv)
{
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalFreeDeleter> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    // When the command line cannot be split, the code-page argv is used as it stands; otherwise
    // argc is ignored and the wide count decides.
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Narrow(wide.get()[i]));
    return arguments;
}

void WriteError(std::string_view text)
{
    if (platform::IsTerminal(platform::StandardStream::Error)) {
        // Flushed first because WriteConsoleW goes around the C runtime's buffer, so text already
        // written to stderr still comes out before this text.
        std::fflush(stderr);
        const std::wstring wide = Widen(text);
        DWORD written = 0;
        WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // Not a console (a file or pipe): the UTF-8 bytes pass unchanged.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

#else

std::vector<std::string> Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void WriteError(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

#endif

} // namespace ea::utf8

// Text at the programs' edges: command-line arguments, file names and the lines that name files
// are UTF-8 inside the programs. On Windows they cross the system as UTF-16 through the wide API,
// so that every file name works whatever the system's code page; elsewhere they pass unchanged.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ea::utf8 {

// The program's arguments, the program name first. On Windows they are read again as UTF-16
// from the process's command line, for argv holds them in the code page, which loses characters.
std::vector<std::string> Arguments(int argc, char** argv);

// A file-system path from a UTF-8 name, and the UTF-8 name of a path.
inline std::filesystem::path ToPath(std::string_view name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string FromPath(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// Writes text to standard error: to a Windows console as UTF-16, so that file names show as they
// are; anywhere else as the bytes it is.
void WriteError(std::string_view text);

#ifdef _WIN32
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);
#endif

} // namespace ea::utf8

// Files by UTF-8 name with 64-bit offsets, and the characters that end a directory part. On
// Windows names go through the wide (UTF-16) calls, so that any name opens whatever the code page.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace ea::platform {

// Opens a file by its UTF-8 name with an fopen mode ("rb", "wb"); null with errno set on failure.
std::FILE* OpenFile(const std::string& name, const char* mode);

// Seeks to an absolute offset; false on failure.
bool SeekFile(std::FILE* file, std::int64_t offset);

// The length of an open file (the handle is left at its end), or -1 on failure.
std::int64_t FileLength(std::FILE* file);

// True for the characters that end a directory part in a file name: "/" everywhere, and "\" and
// ":" too on Windows.
bool IsPathSeparator(char c);

} // namespace ea::platform

// The few things that differ between the platforms spoolcat runs on: opening files by name,
// 64-bit seeks, path separators and the console's text colours. Everything else is portable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace spoolcat::platform {

// Opens a file by its UTF-8 name with an fopen mode ("rb", "wb"); null with errno set on failure.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Seeks to an absolute offset; false on failure.
bool SeekFile(std::FILE* file, std::int64_t offset);

// The length of an open file, or -1 on failure.
std::int64_t FileLength(std::FILE* file);

// True for the characters that end a directory part in a file name.
bool IsPathSeparator(char c);

// The square bullet of the banner in the console's character set.
std::string_view BannerBullet();

// Sets the console text attribute (12 bright red, 10 bright green, 7 normal) when standard
// output is a console (on Windows) or a terminal (elsewhere) and NO_COLOR is not set; does
// nothing otherwise. Windows gets the attribute through the console API, terminals ANSI codes.
void SetConsoleColour(int attribute);

} // namespace spoolcat::platform

// The movie builder's files: its inputs opened through the core's file layer, the layer's
// failures told in the builder's words, and the builder's unsigned positions and sizes.
#pragma once

#include "MovieMux.h"
#include "io/File.h"
#include "io/FileError.h"
#include "platform/Utf8.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace moviemux {

// A file name in double quotes, for error texts; UTF-8 on every system.
inline std::string QuotedName(const std::string& utf8Name)
{
    return '"' + utf8Name + '"';
}

inline std::string QuotedName(const std::filesystem::path& name)
{
    return QuotedName(ea::utf8::FromPath(name));
}

// Opens an input for reading; throws MuxError for a folder, FileError when it cannot be opened.
ea::io::File OpenInput(const std::filesystem::path& name);

// The builder's text for a failure of the file layer, with its reason: "Cannot open file "x": No
// such file or directory", "Cannot create file "x": Permission denied" and so on.
MuxError MuxErrorFrom(const ea::io::FileError& failure);

// The file layer counts positions and sizes signed, the builder unsigned.
inline std::uint64_t SizeOf(ea::io::File& file)
{
    return static_cast<std::uint64_t>(file.Size());
}

inline std::uint64_t PositionOf(const ea::io::File& file) noexcept
{
    return static_cast<std::uint64_t>(file.Position());
}

inline void SeekTo(ea::io::File& file, std::uint64_t position)
{
    file.Seek(static_cast<std::int64_t>(position));
}

// Reads bytes.size() bytes at a position; throws FileError when the file ends first.
inline void ReadAt(ea::io::File& file, std::uint64_t position, std::span<std::uint8_t> bytes)
{
    file.ReadAt(static_cast<std::int64_t>(position), bytes);
}

} // namespace moviemux

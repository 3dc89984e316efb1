// The file layer's error and its plain-English text: "cannot <verb> '<name>': <reason>".
#include "io/FileError.h"

#include <cstring>
#include <utility>

namespace ea::io {

namespace {

// Gives the words that follow "cannot" in what(): Seek, for example, yields "cannot seek in
// 'data.bin': ...".
const char* Verb(FileOperation operation) noexcept
{
    switch (operation) {
    case FileOperation::Open: return "open";
    case FileOperation::Create: return "create";
    case FileOperation::NameTemporary: return "find a temporary name beside";
    case FileOperation::Read: return "read";
    case FileOperation::Seek: return "seek in";
    case FileOperation::Size: return "find the size of";
    case FileOperation::Write: return "write";
    case FileOperation::Replace: return "replace";
    }
    // Reached only for a value that is none of the listed enumerators, such as an integer cast to
    // FileOperation.
    return "use";
}

// An empty code (ErrnoCode(0)) reads "unknown error"; a generic errno code takes strerror's text;
// any other category gives its own message.
std::string SystemReason(std::error_code code)
{
    if (!code)
        return "unknown error";
    // The C library's own words for errno, the same on every system that has them.
    if (code.category() == std::generic_category())
        return std::strerror(code.value());
    return code.message();
}

std::string Text(FileOperation operation, const std::string& name, const std::string& reason)
{
    return std::string("cannot ") + Verb(operation) + " '" + name + "': " + reason;
}

} // namespace

// Delegates so what() already holds the system's text, then records the code; fromSystem_ must be
// set here, after the reason constructor has set it to false.
FileError::FileError(FileOperation operation, std::string name, std::error_code code)
    : FileError(operation, std::move(name), SystemReason(code))
{
    code_ = code;
    fromSystem_ = true;
}

FileError::FileError(FileOperation operation, std::string name, std::string reason)
    : std::runtime_error(Text(operation, name, reason)), operation_(operation), name_(std::move(name)),
      fromSystem_(false), reason_(std::move(reason))
{
}

// Picks the wording by where the read began: position 20 in a 12-byte file gives "position 20 is
// past its end", while 8 bytes at 10 in that file give "it ends at 12, before the 8 bytes at 10".
FileError FileError::PastEnd(std::string name, std::int64_t position, std::int64_t count, std::int64_t size)
{
    std::string reason = position > size ? "position " + std::to_string(position) + " is past its end"
                                         : "it ends at " + std::to_string(size) + ", before the " +
                                               std::to_string(count) + " bytes at " + std::to_string(position);
    return FileError(FileOperation::Read, std::move(name), std::move(reason));
}

// A layer reason, so Code() stays empty and FromSystem() is false.
FileError FileError::PastLimit(std::string name, std::int64_t limit)
{
    return FileError(FileOperation::Write, std::move(name),
                     "the file would pass its size limit of " + std::to_string(limit) + " bytes");
}

// Mapping 0 to an empty code is what lets SystemReason answer "unknown error" when errno was never
// set.
std::error_code ErrnoCode(int error) noexcept
{
    return error != 0 ? std::error_code(error, std::generic_category()) : std::error_code();
}

} // namespace ea::io

// The one error type of the file layer: what it was doing, the file's name, and why it failed:
// the system's reason (an error code), or a reason the layer found itself (a read past the end,
// a write past the size limit, no free temporary name). Each program turns it into its own
// failure with its own wording; what() is the layer's plain English for logs and tests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ea::io {

enum class FileOperation {
    Open,          // opening a file for reading
    Create,        // creating (or emptying) a file for writing
    NameTemporary, // finding a free temporary name beside an output
    Read,
    Seek,
    Size,          // finding the file's size
    Write,         // writing, also the last buffered bytes as the file closes
    Replace,       // renaming a finished temporary file over its target
};

class FileError : public std::runtime_error {
public:
    // A failure the system reported; an empty code when it gave no reason.
    FileError(FileOperation operation, std::string name, std::error_code code);
    // A failure the layer found itself, with its reason in words.
    FileError(FileOperation operation, std::string name, std::string reason);

    FileOperation Operation() const noexcept { return operation_; }
    // The file's name as it was given (UTF-8).
    const std::string& Name() const noexcept { return name_; }
    // The system's error, or an empty code for a reason of the layer's own.
    std::error_code Code() const noexcept { return code_; }
    bool FromSystem() const noexcept { return fromSystem_; }
    // The system's message, "unknown error" when it gave none, or the layer's reason.
    const std::string& Reason() const noexcept { return reason_; }

    // The usual reasons: a read that the file ends before, a write past the size limit.
    static FileError PastEnd(std::string name, std::int64_t position, std::int64_t count, std::int64_t size);
    static FileError PastLimit(std::string name, std::int64_t limit);

private:
    FileOperation operation_;
    std::string name_;
    std::error_code code_;
    bool fromSystem_;
    std::string reason_;
};

// errno as an error code (empty for 0), for the C library's calls.
std::error_code ErrnoCode(int error) noexcept;

} // namespace ea::io

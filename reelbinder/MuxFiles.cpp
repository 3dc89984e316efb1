// The movie builder's files and the texts of their failures.
#include "MuxFiles.h"

#include <system_error>

namespace moviemux {

ea::io::File OpenInput(const std::filesystem::path& name)
{
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec))
        throw MuxError("Cannot open file " + QuotedName(name) + ": it is a folder");
    return ea::io::File::OpenRead(ea::utf8::FromPath(name));
}

MuxError MuxErrorFrom(const ea::io::FileError& failure)
{
    using ea::io::FileOperation;
    // The file as the user named it (an output's temporary name never shows) and why it failed.
    const std::string nameAndReason = QuotedName(failure.Name()) + ": " + failure.Reason();
    switch (failure.Operation()) {
    case FileOperation::Open:
        return MuxError("Cannot open file " + nameAndReason);
    case FileOperation::Create:
        return MuxError("Cannot create file " + nameAndReason);
    case FileOperation::NameTemporary:
        return MuxError("Cannot create a temporary file beside " + nameAndReason);
    case FileOperation::Read:
    case FileOperation::Seek:
    case FileOperation::Size:
        return MuxError("Cannot read file " + nameAndReason);
    case FileOperation::Write:
    case FileOperation::Replace:
        return MuxError("Cannot write file " + nameAndReason);
    }
    return MuxError(failure.what());
}

} // namespace moviemux

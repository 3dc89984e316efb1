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
    const std::string name = QuotedName(failure.Name());
    switch (failure.Operation()) {
    case FileOperation::Open:
        return MuxError("Cannot open file " + name);
    case FileOperation::Create:
        return MuxError("Cannot create file " + name);
    case FileOperation::NameTemporary:
        return MuxError("Cannot create a temporary file beside " + name);
    case FileOperation::Read:
    case FileOperation::Seek:
    case FileOperation::Size:
        // The system's reason is not shown; the builder's own (a file that ends too early) is.
        return MuxError("Cannot read file " + name + (failure.FromSystem() ? "" : ": " + failure.Reason()));
    case FileOperation::Write:
        return MuxError("Cannot write file " + name);
    case FileOperation::Replace:
        return MuxError("Cannot write file " + name + ": " + failure.Reason());
    }
    return MuxError(failure.what());
}

} // namespace moviemux

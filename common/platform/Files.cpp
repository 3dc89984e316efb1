// Files: the C runtime's wide and 64-bit calls on Windows, POSIX's fseeko elsewhere.
#include "platform/Files.h"

#ifdef _WIN32
#include "platform/Utf8.h"
#else
#include <sys/types.h>
#endif

namespace ea::platform {

std::FILE* OpenFile(const std::string& name, const char* mode)
{
#ifdef _WIN32
    // The name is UTF-8: the wide call opens any name, the narrow one only the code page's.
    return _wfopen(utf8::Widen(name).c_str(), utf8::Widen(mode).c_str());
#else
    return std::fopen(name.c_str(), mode);
#endif
}

bool SeekFile(std::FILE* file, std::int64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::int64_t FileLength(std::FILE* file)
{
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0)
        return -1;
    return _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    return static_cast<std::int64_t>(ftello(file));
#endif
}

bool IsPathSeparator(char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

} // namespace ea::platform

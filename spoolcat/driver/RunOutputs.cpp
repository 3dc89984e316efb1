// The run's record of its outputs: names compared after the folders' links are followed, files
// that exist compared as files.
#include "driver/RunOutputs.h"

#include "platform/Utf8.h"

#include <system_error>

namespace spoolcat {

namespace fs = std::filesystem;

namespace {

fs::path Normal(const std::string& name)
{
    std::error_code ec;
    const fs::path path = fs::weakly_canonical(fs::absolute(ea::utf8::ToPath(name), ec), ec);
    return ec ? ea::utf8::ToPath(name).lexically_normal() : path;
}

} // namespace

std::optional<std::string> RunOutputs::WrittenBy(const std::string& output) const
{
    const fs::path path = Normal(output);
    for (const Written& w : written_) {
        std::error_code ec;
        if (w.Path == path || fs::equivalent(w.Path, path, ec))
            return w.Input;
    }
    return std::nullopt;
}

void RunOutputs::Add(const std::string& output, const std::string& input)
{
    written_.push_back({Normal(output), input});
}

} // namespace spoolcat

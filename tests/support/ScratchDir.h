// A fresh folder per test that is also the working folder while it lives: programs that write
// next to where they run (spoolcat) put their outputs there, and everything goes with it.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace eatest {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // The names of the files in the folder.
    std::set<std::string> Names() const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

} // namespace eatest

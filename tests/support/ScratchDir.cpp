// Scratch folders under the system's temporary folder.
#include "support/ScratchDir.h"

#include <random>

#include <unistd.h>

namespace eatest {

namespace fs = std::filesystem;

// The working folder is saved before the constructor changes it, so that the destructor can return
// to it.
ScratchDir::ScratchDir() : previous_(fs::current_path())
{
    std::random_device random;
    const std::string prefix = "eat-test-" + std::to_string(::getpid()) + "-";
    // create_directory returns false when the name already exists, so the loop draws new random
    // numbers until it makes a fresh folder.
    do
        path_ = fs::temp_directory_path() / (prefix + std::to_string(random()));
    while (!fs::create_directory(path_));
    fs::current_path(path_);
}

ScratchDir::~ScratchDir()
{
    // The error_code overloads keep the destructor from throwing. Leaving the folder comes before
    // removing it, since it is the current folder.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

std::set<std::string> ScratchDir::Names() const
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace eatest

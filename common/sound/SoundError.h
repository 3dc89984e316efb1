// The one error of the sound-file layer: which file, and why it cannot be used as it is.
#pragma once

#include <stdexcept>
#include <string>

namespace ea::sound {

class SoundFileError : public std::runtime_error {
public:
    SoundFileError(std::string name, const std::string& reason)
        : std::runtime_error(name + ": " + reason), name_(std::move(name))
    {
    }
    const std::string& Name() const noexcept { return name_; }

private:
    std::string name_;
};

} // namespace ea::sound

// The one error of the sound-file layer: which file, and why it cannot be used as it is.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace ea::sound {

class SoundFileError : public std::runtime_error {
public:
    SoundFileError(std::string name, const std::string& reason)
        : std::runtime_error(name + ": " + reason), name_(std::move(name)), reason_(reason)
    {
    }
    const std::string& Name() const noexcept { return name_; }
    const std::string& Reason() const noexcept { return reason_; }

private:
    std::string name_;
    std::string reason_;
};

} // namespace ea::sound

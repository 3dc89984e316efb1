// The one exception type of a decoding run. Whatever fails (a file operation, memory, a stream
// the Layer III decoder refuses) travels as a RunError to the run's single handler, which says why.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace spoolcat {

class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string& what, std::uint32_t code = 0)
        : std::runtime_error(what), code_(code)
    {
    }

    // A decoder's failure code (0xC0DE015F, 0xC0DE0015), or 0 for other failures.
    std::uint32_t Code() const noexcept { return code_; }

private:
    std::uint32_t code_;
};

} // namespace spoolcat

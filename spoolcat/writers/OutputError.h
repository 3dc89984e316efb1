// The writers' own failure: an output that its headers cannot describe or that would pass its
// size limit. File failures come as the file layer's FileError.
#pragma once

#include <stdexcept>
#include <string>

namespace spoolcat {

class OutputError : public std::runtime_error {
public:
    explicit OutputError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace spoolcat

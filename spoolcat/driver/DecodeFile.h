// The decoding run over one input file: each stream in turn, each with its own state and output.
#pragma once

#include <string>
#include <string_view>

namespace spoolcat {

// The input's name without directory and extension: the base of every output name.
std::string NameStem(std::string_view fileName);

// Decodes every stream of the file into the current directory. On a failure it writes the
// failure line (and why, on standard error) and returns false; it never throws.
bool DecodeFile(const std::string& fileName);

} // namespace spoolcat

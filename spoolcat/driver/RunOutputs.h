// The outputs a run has written so far, each with the input it came from. Two inputs (or two
// streams) of one run that map to one output would otherwise have the second silently replace the
// first's file; the run refuses the second instead and names the first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace spoolcat {

class RunOutputs {
public:
    // The input whose stream wrote this output earlier in the run: the same name, or another name
    // of the same file (through a link, "./", "..").
    std::optional<std::string> WrittenBy(const std::string& output) const;
    void Add(const std::string& output, const std::string& input);

private:
    struct Written {
        std::filesystem::path Path; // absolute, with the links of its folders followed
        std::string Input;
    };
    std::vector<Written> written_;
};

} // namespace spoolcat

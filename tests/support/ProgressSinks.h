// Stand-ins for the movie builder's progress seam: one that ignores the reports and one that keeps
// them for the test to read.
#pragma once

#include "MovieMux.h"

#include <cstdint>
#include <vector>

namespace eatest {

class NullSink final : public moviemux::ProgressSink {
public:
    void SetMaximum(std::uint64_t) override {}
    void SetPosition(std::uint64_t) override {}
};

class RecordingSink final : public moviemux::ProgressSink {
public:
    void SetMaximum(std::uint64_t maximum) override { Maxima.push_back(maximum); }
    void SetPosition(std::uint64_t position) override { Positions.push_back(position); }
    std::vector<std::uint64_t> Maxima;
    std::vector<std::uint64_t> Positions;
};

} // namespace eatest

// Test support: counts the allocations of the test program, and finds the largest, while an
// AllocationCount lives (the program's operator new is replaced for that, so this is a library of
// its own that only the suites that use it link).
#pragma once

#include <cstddef>

namespace eatest {

class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    int Count() const;
    // Bytes of the largest single allocation.
    std::size_t Largest() const;
};

} // namespace eatest

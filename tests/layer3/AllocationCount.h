// Test support: counts the allocations of the test program while an AllocationCount lives
// (the program's operator new is replaced for that).
#pragma once

namespace eatest {

class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    int Count() const;
};

} // namespace eatest

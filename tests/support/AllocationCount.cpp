// Test support: the replaced global operator new that counts allocations on request.
#include "support/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<int> gCount{0};
std::atomic<std::size_t> gLargest{0};
} // namespace

void* operator new(std::size_t size)
{
    // Counts only while an AllocationCount lives, and counts allocations made on any thread.
    if (gCounting) {
        ++gCount;
        std::size_t largest = gLargest;
        // Raises gLargest to size unless a larger value is already stored; on a failed exchange,
        // largest is reloaded and the loop tests again.
        while (size > largest && !gLargest.compare_exchange_weak(largest, size)) {
        }
    }
    // A zero-byte request is given one byte, so malloc is never asked for 0.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace eatest {

AllocationCount::AllocationCount()
{
    // The totals are reset before counting is switched on, so no allocation lands between a stale
    // count and the new one.
    gCount = 0;
    gLargest = 0;
    gCounting = true;
}

AllocationCount::~AllocationCount() { gCounting = false; }

int AllocationCount::Count() const { return gCount; }

std::size_t AllocationCount::Largest() const { return gLargest; }

} // namespace eatest

/*
 * Replaces the global operator new and delete with malloc and free, and notes the largest request
 * while a probe is alive. The flag and the maximum are shared by the whole process, so probes must
 * not overlap.
 */
#include "allocation_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> WATCHING{false};
std::atomic<size_t> LARGEST{0};
}  // namespace

AllocationProbe::AllocationProbe() {
    LARGEST = 0;
    WATCHING = true;
}
AllocationProbe::~AllocationProbe() { WATCHING = false; }
size_t AllocationProbe::largest() const { return LARGEST; }

void* operator new(size_t size) {
    if (WATCHING.load(std::memory_order_relaxed)) {
        size_t seen = LARGEST.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once another thread has stored a larger
        // size.
        while (size > seen && !LARGEST.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }

#pragma once
#include <cstddef>

// Records the largest single operator new while alive, to show that a decoder refused an image before
// allocating for it. Replaces the global operator new of the test binary (allocation_probe.cpp).
class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;
    size_t largest() const;
};

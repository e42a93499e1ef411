#include <windows.h>

#include <gtest/gtest.h>

#include <bit>

#include "base/system.h"

namespace {

// Restores the process's processors however the test ends.
struct AffinityScope {
    DWORD_PTR saved = 0, system = 0;
    bool ok = GetProcessAffinityMask(GetCurrentProcess(), &saved, &system) != 0 && saved != 0;
    ~AffinityScope() {
        if (ok) SetProcessAffinityMask(GetCurrentProcess(), saved);
    }
};

// A pool sized by the machine's count would start a worker per core even where the process may use one of them.
TEST(UsableProcessors, FollowTheProcessAffinity) {
    AffinityScope scope;
    ASSERT_TRUE(scope.ok);
    EXPECT_EQ(usable_processors(), static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(scope.saved))));

    const DWORD_PTR lowest = scope.saved & (~scope.saved + 1);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
    EXPECT_EQ(usable_processors(), 1u);
}

}  // namespace

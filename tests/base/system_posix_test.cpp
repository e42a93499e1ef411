#include <gtest/gtest.h>
#include <sched.h>

#include <vector>

#include "base/system.h"

namespace {

// Restores the calling thread's processors however the test ends.
struct AffinityScope {
    cpu_set_t saved{};
    bool ok = sched_getaffinity(0, sizeof saved, &saved) == 0;
    ~AffinityScope() {
        if (ok) sched_setaffinity(0, sizeof saved, &saved);
    }
};

bool pin_to(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// A pool sized by the machine's count would start a worker per core even where the process may use one of them.
TEST(UsableProcessors, FollowTheAffinityNotTheMachine) {
    AffinityScope scope;
    ASSERT_TRUE(scope.ok);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &scope.saved)) allowed.push_back(cpu);
    EXPECT_EQ(usable_processors(), allowed.size());

    ASSERT_TRUE(pin_to({allowed.back()}));
    EXPECT_EQ(usable_processors(), 1u);
    if (allowed.size() >= 2) {
        ASSERT_TRUE(pin_to({allowed.front(), allowed.back()}));
        EXPECT_EQ(usable_processors(), 2u);
    }
}

}  // namespace

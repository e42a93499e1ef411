#include "base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

// Every part runs once, and all of them have run when the call returns: the callers read their results at once.
TEST(RunParts, EveryPartOnceAndAllDoneOnReturn) {
    for (const unsigned n : {0u, 1u, 2u, 8u, 33u}) {
        std::vector<std::atomic<int>> runs(n + 1);
        run_parts(n, [&](unsigned i) { ++runs[i]; });
        for (unsigned i = 0; i < n; ++i) EXPECT_EQ(runs[i].load(), 1) << "part " << i << " of " << n;
        EXPECT_EQ(runs[n].load(), 0) << n;
    }
}

#include "events/exit_hold.h"

#include <thread>

namespace {

// Short against a human's patience, long against the cost of waking a thread.
constexpr auto HOLD_POLL = std::chrono::milliseconds(20);

}  // namespace

void sleep_then_wait_for_exit_holds(std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
    while (EXIT_HOLDS.load() > 0) std::this_thread::sleep_for(HOLD_POLL);
}

#pragma once
// Work that the end of the process must wait for: the editor's writes of history entries. Every path that ends the
// process on a timer (the tray's Quit watchdog, the editor's exit watchdog) lets such work finish first, so a
// watchdog meant for a hung window never cuts a file in half.
#include <atomic>
#include <chrono>

// How many holders there are now; any thread.
inline std::atomic<int> EXIT_HOLDS{0};

// Holds the end of the process while it lives. Move-only.
class ExitHold {
public:
    ExitHold() { EXIT_HOLDS.fetch_add(1); }
    ~ExitHold() {
        if (held_) EXIT_HOLDS.fetch_sub(1);
    }
    ExitHold(ExitHold&& other) noexcept : held_(other.held_) { other.held_ = false; }
    ExitHold& operator=(ExitHold&&) = delete;
    ExitHold(const ExitHold&) = delete;
    ExitHold& operator=(const ExitHold&) = delete;

private:
    bool held_ = true;
};

// Sleeps for delay, then on until no hold is left; a watchdog calls this before it ends the process.
void sleep_then_wait_for_exit_holds(std::chrono::milliseconds delay);

/*
 * Starts a program directly, waits for it to end and takes the wall time in between. The
 * alternating comparison builds on that: it times two commands pair by pair and gives up at the
 * first failure, so its result holds complete pairs only. The remaining functions locate the
 * programs to run and print the collected figures.
 */
#include "process_timing.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

extern char** environ;

// The pointers in args borrow argv's strings, and the list must end in a null pointer. argv[0] has
// to be a path, since posix_spawn doesn't search PATH.
std::optional<double> time_process(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) return std::nullopt;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return std::nullopt;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child killed by a signal has not "exited", so it yields no time either.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return seconds;
}

std::optional<std::filesystem::path> find_real_program(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        // Without a colon left, substr(0, npos) takes the whole rest as the last folder.
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(0, colon)) / name;
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        std::error_code error;
        const std::filesystem::path real = std::filesystem::canonical(candidate, error);
        if (error || access(real.c_str(), X_OK) != 0) continue;
        // Zeroed, so a file that is unreadable or shorter than four bytes fails the comparison.
        char magic[4] = {};
        std::ifstream(real, std::ios::binary).read(magic, 4);
        if (magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') return real;
    }
    return std::nullopt;
}

std::filesystem::path own_folder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

std::optional<Alternation> alternate(const std::vector<std::string>& a, const std::vector<std::string>& b, int runs) {
    Alternation result;
    for (int run = 0; run < runs; ++run) {
        const std::optional<double> a_time = time_process(a);
        const std::optional<double> b_time = time_process(b);
        if (!a_time || !b_time) {
            std::fprintf(stderr, "failed: %s\n", (!a_time ? a : b)[0].c_str());
            return std::nullopt;
        }
        result.a.push_back(*a_time);
        result.b.push_back(*b_time);
        // Above 1 means a was faster: 0.3 s for b against 0.1 s for a gives 3.
        result.b_over_a.push_back(*b_time / *a_time);
    }
    return result;
}

void print_spread(const char* label, std::vector<double> values, double scale, const char* unit) {
    // Needs at least one value; for an even count the upper middle one is shown, index 2 of 4.
    std::sort(values.begin(), values.end());
    std::printf("%-34s %9.2f / %9.2f / %9.2f %s   (min / median / max of %zu)\n", label, values.front() * scale,
                values[values.size() / 2] * scale, values.back() * scale, unit, values.size());
}

#pragma once
#include <exception>
#include <thread>
#include <vector>

// part(i) for every i in [0, n): parts 1 .. n-1 on threads of their own while threads can be had, part 0 and every
// part whose thread could not be started on the calling thread, so the work is always done. Returns once every
// part is done.
template <class Part>
void run_parts(unsigned n, const Part& part) {
    if (n == 0) return;
    std::vector<unsigned> here;
    {
        std::vector<std::jthread> helpers;
        for (unsigned i = 1; i < n; ++i) {
            try {
                helpers.emplace_back(part, i);
            } catch (const std::exception&) {
                here.push_back(i);  // no thread to be had
            }
        }
        part(0);
        for (const unsigned i : here) part(i);
    }  // the helpers join here
}

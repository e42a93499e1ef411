#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whole-process timing for the benches that compare our code with another program: both sides are started the same
// way (no shell), so start-up, reading the input and writing the output count on both.

// Wall seconds from starting argv[0] to reaping it; none when it cannot start or exits with an error.
std::optional<double> time_process(const std::vector<std::string>& argv);

// The first executable called name on PATH that is a real program (an ELF file once links are resolved): a wrapper
// script of the same name in front of it is skipped.
std::optional<std::filesystem::path> find_real_program(std::string_view name);

// The folder of the running bench, where its driver programs are built.
std::filesystem::path own_folder();

// Runs a and b in turn, runs times each (a b a b ...), so that a machine whose speed drifts moves both alike.
struct Alternation {
    std::vector<double> a, b, b_over_a;  // seconds, and the ratio pair by pair
};
std::optional<Alternation> alternate(const std::vector<std::string>& a, const std::vector<std::string>& b, int runs);

// "label   min / median / max" with values × scale in the given unit.
void print_spread(const char* label, std::vector<double> values, double scale, const char* unit);

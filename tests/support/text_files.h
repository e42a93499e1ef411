#pragma once
// Whole files as text for tests that set up or inspect what the code under test wrote; no error handling, a
// missing file reads as empty.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

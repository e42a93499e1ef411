#pragma once
// The one whole-file read of the program.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// The file's bytes; none when it cannot be opened or read to its end.
std::optional<std::vector<uint8_t>> read_whole_file(const std::filesystem::path& path);

#pragma once
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// A new folder under the temporary folder, removed with its contents at the end of the test.
struct TempFolder {
    std::filesystem::path path;

    TempFolder() {
        std::random_device random;
        const std::string name = "lw-test-" + std::to_string(random()) + "-" + std::to_string(random());
        path = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path operator/(const std::filesystem::path& name) const { return path / name; }
};

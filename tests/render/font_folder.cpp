/*
 * Finds the font file the tests draw with and builds a Windows folder around it, so that lookups
 * through WINDIR land there.
 */
#include "font_folder.h"

#include "base/system.h"

std::optional<std::filesystem::path> test_font_path() {
    std::filesystem::path path = env_path("LW_TEST_FONT").value_or(std::filesystem::path(LW_TEST_FONT));
    std::error_code error;
    // With the error_code overload a path that cannot be examined counts as missing instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

WindowsFolder::WindowsFolder(const std::optional<std::filesystem::path>& font) {
    std::filesystem::create_directories(folder / "Fonts");
    if (font) std::filesystem::copy_file(*font, folder / "Fonts" / "segoeui.ttf");
    set_env("WINDIR", folder.path);
}

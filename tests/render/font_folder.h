#pragma once
#include <filesystem>
#include <optional>

#include "support/temp_folder.h"
#include "support/environment.h"

// The font the tests draw text with: LW_TEST_FONT from the environment, else the path the build gave; none when
// that file is missing.
std::optional<std::filesystem::path> test_font_path();

// Points WINDIR at a fresh folder whose Fonts holds the given font as segoeui.ttf, or no font at all, so the
// annotation font of this test process is known whatever machine runs it. Must run before anything asks for the
// annotation font (it is loaded once per process).
struct WindowsFolder {
    TempFolder folder;
    explicit WindowsFolder(const std::optional<std::filesystem::path>& font);
};

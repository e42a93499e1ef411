#pragma once
#include <filesystem>

// Replaces the clipboard's content with path as a file drop (CF_HDROP), as Explorer's Copy puts a file there.
// Any thread; every failure is ignored: when the clipboard cannot be opened the video is simply not on it.
void copy_file_to_clipboard(const std::filesystem::path& path);

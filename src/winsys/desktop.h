#pragma once
#include <filesystem>

// Shell and window calls that several parts of the program share. None of them reports a failure.

// Lets the shell open the text as it would from Run: a folder, a document, a program or a URL. Only for paths
// the program made itself; a folder path from settings.json goes through open_folder.
void shell_open(const std::filesystem::path& target);

// Opens folder in Explorer when it is an absolute path of an existing folder, else fallback (trusted, e.g.
// default_video_dir()). An empty folder path stands for "not set".
void open_folder(const std::filesystem::path& folder, const std::filesystem::path& fallback);

// Opens the file's folder in Explorer with the file selected.
void reveal_in_explorer(const std::filesystem::path& file);

// Restores a minimised window and brings it to the foreground, also from a thread that does not own the
// foreground. window is an HWND.
void force_foreground(void* window);

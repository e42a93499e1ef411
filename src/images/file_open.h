#pragma once
#include <cstdio>
#include <filesystem>
#include <system_error>

// The file opens the standard library cannot do portably: creating a file only when its name is free (before
// C++23), and opening any name on Windows (std::fopen takes the ANSI code page there). The build picks
// file_open_posix.cpp or file_open_windows.cpp. Streams are closed by the caller with std::fclose; errors are the
// system's (file_error_text gives their text).

// A new, empty file opened for binary writing; null when the name is taken (error is errc::file_exists, also for a
// folder of that name on POSIX) or the file cannot be created.
std::FILE* open_new_file(const std::filesystem::path& path, std::error_code& error);

// An existing file opened for binary reading; null on failure.
std::FILE* open_file_for_reading(const std::filesystem::path& path, std::error_code& error);

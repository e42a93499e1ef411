#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// Whole-file writes that never destroy what was there: the bytes go to a new temporary file in the target's folder
// ("~lw" + 8 hex digits + ".tmp"), which is renamed over the target only once it is complete. On any failure the
// temporary file is removed and the old file, if any, is untouched. A crash in between can leave a temporary file
// behind, never a cut-off target.

struct FileReplaceError {
    enum class Stage { None, Create, Write } stage = Stage::None;  // Create: the temporary file could not be made
    std::string text;                                              // the system's text, no prefix
    bool ok() const { return stage == Stage::None; }
};

FileReplaceError replace_file(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// The system's text for a failed file operation, as the user sees it.
std::string file_error_text(const std::error_code& error);

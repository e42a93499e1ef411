#pragma once
#include <filesystem>
#include <memory>
#include <vector>

#include "winsys/shell.h"

// The shell's application object on Windows: the App with its context filled from the shell and the Windows
// modules.
std::unique_ptr<ShellApp> make_shell_app(ShellContext& shell, bool start_hidden,
                                         std::vector<std::filesystem::path> files);

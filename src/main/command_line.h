#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tray/tray_command.h"

// What start-up hands through the shell to the application object.
struct StartOptions {
    std::vector<std::filesystem::path> files;
    bool start_hidden = false;
};

struct CommandLine {
    TrayCommand command = TrayCommand::ShowEditor;
    bool background = false;
    std::vector<std::filesystem::path> files;
};

// Arguments without the program name, compared whole and case-sensitively.
CommandLine parse_command_line(const std::vector<std::wstring>& args);

StartOptions start_options_from(CommandLine line);

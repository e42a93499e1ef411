/*
 * Scans the arguments twice, once for the command and once for the background flag and files, then
 * reduces the result to the files and whether the window starts hidden.
 */
#include "main/command_line.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct Option {
    const wchar_t* name;
    TrayCommand command;
};

// Precedence is the order of this table, not the order on the command line.
constexpr std::array<Option, 4> COMMAND_OPTIONS{{
    {L"--capture", TrayCommand::Screenshot},
    {L"--scroll", TrayCommand::Scrolling},
    {L"--video", TrayCommand::ToggleVideo},
    {L"--settings", TrayCommand::OpenSettings},
}};

bool is_option_like(const std::wstring& arg) { return arg.size() >= 2 && arg[0] == L'-' && arg[1] == L'-'; }

}  // namespace

CommandLine parse_command_line(const std::vector<std::wstring>& args) {
    CommandLine line;
    // "--video --capture" gives Screenshot, since the table is walked first; with no match the
    // command stays ShowEditor.
    for (const Option& option : COMMAND_OPTIONS) {
        if (std::find(args.begin(), args.end(), option.name) != args.end()) {
            line.command = option.command;
            break;
        }
    }
    for (const std::wstring& arg : args) {
        // Unknown "--" options are dropped here rather than opened as files, but "-x" or an empty
        // argument counts as a file.
        if (arg == L"--background") line.background = true;
        else if (!is_option_like(arg)) line.files.emplace_back(arg);
    }
    return line;
}

StartOptions start_options_from(CommandLine line) {
    // OpenSettings is left out because it needs the window visible, so only "--background" hides
    // it then.
    const bool capture_command = line.command == TrayCommand::Screenshot || line.command == TrayCommand::Scrolling ||
                                 line.command == TrayCommand::ToggleVideo;
    return StartOptions{std::move(line.files), line.background || capture_command};
}

/*
 * Runs a table of argument lists through parse_command_line and compares the command, the
 * background flag and the files with what each row expects. The parsed line then goes on to
 * start_options_from, so a row also fixes whether the program starts hidden.
 */
#include "main/command_line.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    // Becomes part of the test's name in GoogleTest, so it must be unique in the table and free of
    // spaces and punctuation.
    const char* name;
    std::vector<std::wstring> args;
    TrayCommand command;
    bool background;
    std::vector<std::wstring> files;
    bool start_hidden;
};

class CommandLineTable : public testing::TestWithParam<Case> {};

TEST_P(CommandLineTable, ParsesAsStartUpExpects) {
    const Case& c = GetParam();
    const CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.command, c.command);
    EXPECT_EQ(line.background, c.background);
    // The parsed files are turned back into wide strings, in their order, to compare with the
    // plain strings of the row.
    std::vector<std::wstring> files;
    for (const auto& file : line.files) files.push_back(file.wstring());
    EXPECT_EQ(files, c.files);
    // In these rows the start is hidden for a screenshot or video command, or with "--background".
    // "--settings" alone stays visible, and files make no difference.
    EXPECT_EQ(start_options_from(line).start_hidden, c.start_hidden);
}

// "--" alone begins like an option and is dropped as an unknown one, while "-" and the empty
// string are kept as files.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTable,
    testing::Values(
        Case{"NoArguments", {}, TrayCommand::ShowEditor, false, {}, false},
        // Precedence follows the option, not its position.
        Case{"CaptureWinsOverScroll", {L"--scroll", L"--capture"}, TrayCommand::Screenshot, false, {}, true},
        Case{"VideoWinsOverSettings", {L"--settings", L"--video"}, TrayCommand::ToggleVideo, false, {}, true},
        Case{"VideoInBackground", {L"--video", L"--background"}, TrayCommand::ToggleVideo, true, {}, true},
        Case{"SettingsShown", {L"--settings"}, TrayCommand::OpenSettings, false, {}, false},
        Case{"SettingsInBackground", {L"--settings", L"--background"}, TrayCommand::OpenSettings, true, {}, true},
        Case{"BackgroundOnly", {L"--background"}, TrayCommand::ShowEditor, true, {}, true},
        // Unknown options and other letter case are ignored; everything not starting with "--" is a file.
        Case{"UnknownOptionsIgnored",
             {L"--Capture", L"--verbose", L"-x", L"a.png"},
             TrayCommand::ShowEditor,
             false,
             {L"-x", L"a.png"},
             false},
        Case{"ShortArgumentsAreFiles",
             {L"-", L"", L"x", L"--"},
             TrayCommand::ShowEditor,
             false,
             {L"-", L"", L"x"},
             false},
        Case{"FilesAroundCommand",
             {L"b.png", L"--capture", L"c d.jpg"},
             TrayCommand::Screenshot,
             false,
             {L"b.png", L"c d.jpg"},
             true}),
    [](const testing::TestParamInfo<Case>& param_info) { return std::string(param_info.param.name); });

}  // namespace

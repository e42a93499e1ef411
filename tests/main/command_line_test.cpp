#include "main/command_line.h"

#include <gtest/gtest.h>

namespace {

struct Case {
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
    std::vector<std::wstring> files;
    for (const auto& file : line.files) files.push_back(file.wstring());
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(start_options_from(line).start_hidden, c.start_hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTable,
    testing::Values(
        Case{{}, TrayCommand::ShowEditor, false, {}, false},
        // Precedence follows the option, not its position.
        Case{{L"--scroll", L"--capture"}, TrayCommand::Screenshot, false, {}, true},
        Case{{L"--settings", L"--video"}, TrayCommand::ToggleVideo, false, {}, true},
        Case{{L"--video", L"--background"}, TrayCommand::ToggleVideo, true, {}, true},
        Case{{L"--settings"}, TrayCommand::OpenSettings, false, {}, false},
        Case{{L"--settings", L"--background"}, TrayCommand::OpenSettings, true, {}, true},
        Case{{L"--background"}, TrayCommand::ShowEditor, true, {}, true},
        // Unknown options and other letter case are ignored; everything not starting with "--" is a file.
        Case{{L"--Capture", L"--verbose", L"-x", L"a.png"}, TrayCommand::ShowEditor, false, {L"-x", L"a.png"}, false},
        Case{{L"-", L"", L"x", L"--"}, TrayCommand::ShowEditor, false, {L"-", L"", L"x"}, false},
        Case{{L"b.png", L"--capture", L"c d.jpg"}, TrayCommand::Screenshot, false, {L"b.png", L"c d.jpg"}, true}));

}  // namespace

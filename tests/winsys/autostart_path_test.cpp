#include "winsys/autostart_path.h"

#include <gtest/gtest.h>

TEST(AutostartPath, FindsProgramInRunValue) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"\"C:\\Apps\\Lumiwren.exe\" --background", L"C:\\Apps\\Lumiwren.exe"},
        {L"  \"C:\\A b\\L.exe\"", L"C:\\A b\\L.exe"},
        {L"\"C:\\unterminated", L"C:\\unterminated"},
        // Without a quote the whole value is the path: it fails the existence test and gets rewritten.
        {L"C:\\Program Files\\L.exe --background", L"C:\\Program Files\\L.exe --background"},
        {L"  C:\\x.exe", L"  C:\\x.exe"},
        {L"", L""},
    };
    for (const auto& [value, path] : cases) EXPECT_EQ(autostart_program_path(value), path) << value.size();
}

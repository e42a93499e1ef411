/*
 * Checks the device-name test on plain strings, then the whole-file reader on a temporary folder
 * that holds a regular file, a directory, a device-named file and, outside Windows, a pipe. Both
 * tests walk a table of names and expected answers, so a new case is one more row.
 */
#include "base/file_read.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(DeviceNames, AreTheNamesWindowsOpensAsDevices) {
    // The part before the first dot decides, in either case and without trailing spaces:
    // "Aux.thumb.png" matches by "Aux" and "CON .png" by "CON". COM needs exactly one digit here,
    // so "COM.png" and "COM10.png" are ordinary names.
    const std::pair<const char*, bool> cases[] = {
        {"COM1.png", true}, {"com9.json", true}, {"LPT1", true},     {"nul.txt", true},   {"CON .png", true},
        {"Aux.thumb.png", true}, {"COM10.png", false}, {"COM.png", false}, {"CONSOLE.png", false},
        {"20250314-093005-042.png", false}, {"prn1.png", false},
    };
    for (const auto& [name, device] : cases) EXPECT_EQ(is_device_name(name), device) << name;
}

TEST(ReadWholeFile, ReadsOnlyRegularFilesWithinTheLimit) {
    TempFolder dir;
    std::ofstream(dir.path / "small.json", std::ios::binary) << "12345";
    fs::create_directory(dir.path / "folder.json");
    std::ofstream(dir.path / "COM1.json", std::ios::binary) << "12345";
#ifndef _WIN32
    ASSERT_EQ(mkfifo((dir.path / "pipe.json").c_str(), 0600), 0);  // opening it would wait for a writer for good
#endif
    using S = FileRead::Status;
    const std::pair<const char*, S> cases[] = {
        {"small.json", S::Read}, {"missing.json", S::Missing}, {"folder.json", S::NotRegular},
        {"COM1.json", S::NotRegular},
#ifndef _WIN32
        {"pipe.json", S::NotRegular},
#endif
    };
    for (const auto& [name, status] : cases) EXPECT_EQ(read_whole_file(dir.path / name, 5).status, status) << name;
    // The limit is inclusive: five bytes pass a limit of 5 and give TooLarge at 4.
    EXPECT_EQ(read_whole_file(dir.path / "small.json", 5).bytes, "12345");
    EXPECT_EQ(read_whole_file(dir.path / "small.json", 4).status, S::TooLarge);
}

}  // namespace

// What the program keeps of the user's data when things are not as they should be: a settings.json an editor
// spoiled, a settings.json another program holds open. Observed from outside through the two app-data folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "harness.h"
#include "images/png.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr DWORD OVERLAY_TIMEOUT_MS = 5000;

void write_bytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

// History entries: image names that are not thumbnails.
size_t entry_count(const fs::path& history) {
    size_t count = 0;
    std::error_code ignored;
    for (fs::directory_iterator it(history, ignored), end; it != end; it.increment(ignored)) {
        const std::wstring name = it->path().filename().wstring();
        if (name.ends_with(L".png") && !name.ends_with(L".thumb.png")) ++count;
    }
    return count;
}

// Started in the background; the tray window of this very process is up and the hook has had its moment.
Launched start_in_background(const TempDirs& dirs) {
    Launched launched = launch({L"--background"}, dirs);
    if (!launched.ok()) return launched;
    const bool up = wait_until(
        [&] {
            HWND tray = FindWindowW(TRAY_CLASS.c_str(), nullptr);
            DWORD owner = 0;
            if (tray) GetWindowThreadProcessId(tray, &owner);
            return tray && owner == launched.process->id();
        },
        START_TIMEOUT_MS);
    if (!up) return {std::nullopt, "no tray window of the started process"};
    pump_for(500);
    return launched;
}

}  // namespace

// An editor put a byte order mark before a settings.json that allows 500 entries; 100 are there. The start reads
// defaults (history_max 60), but the capture that follows must not prune to them, and the user's file survives.
TEST(Reliability, UnreadableSettingsPruneNothingAndAreKept) {
    TempDirs dirs;
    const fs::path settings = dirs.appdata / L"Lumiwren" / L"settings.json";
    const std::string user_bytes = "\xEF\xBB\xBF{\n  \"history_max\": 500,\n  \"welcomed\": true\n}";
    write_bytes(settings, user_bytes);
    const fs::path history = dirs.localappdata / L"Lumiwren" / L"Verlauf";
    const std::vector<uint8_t> png = encode_png(RgbaBitmap{1, 1, {10, 20, 30, 255}}).value.value();
    for (int i = 0; i < 100; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "20240101-0000%02d-000", i);
        write_bytes(history / (std::string(id) + ".png"), std::string(png.begin(), png.end()));
    }

    Launched launched = start_in_background(dirs);
    ASSERT_TRUE(launched.ok()) << launched.error;
    // Start-up took this for a first start and saved: the user's bytes went to settings.json.bad first.
    EXPECT_TRUE(wait_until([&] { return read_file(settings.wstring() + L".bad") == user_bytes; }, 5000));

    ASSERT_TRUE(send_key_chord(VK_SNAPSHOT));
    ASSERT_TRUE(wait_until([] { return visible_window(OVERLAY_CLASS) != nullptr; }, OVERLAY_TIMEOUT_MS));
    pump_for(150);
    ASSERT_TRUE(drag({100, 100}, {300, 250}));
    ASSERT_TRUE(send_key_chord('C', MOD_CONTROL));
    ASSERT_TRUE(wait_until([] { return FindWindowW(OVERLAY_CLASS.c_str(), nullptr) == nullptr; }, OVERLAY_TIMEOUT_MS));

    // The new entry, then a moment for a pruning that must not come.
    EXPECT_TRUE(wait_until([&] { return entry_count(history) == 101; }, 5000));
    pump_for(1500);
    EXPECT_EQ(entry_count(history), 101u);
    EXPECT_EQ(read_file(settings.wstring() + L".bad"), user_bytes);
}

// Another program has settings.json open for reading and writing and lets others read and write it, but not
// delete it, so Windows refuses to rename anything over it. The first start's save must still reach the file.
TEST(Reliability, SaveOverAFileHeldWithReadWriteSharingSucceeds) {
    TempDirs dirs;
    const fs::path folder = dirs.appdata / L"Lumiwren";
    write_bytes(folder / L"settings.json", R"({"history_max": 7, "welcomed": false})");
    OwnedHandle held(CreateFileW((folder / L"settings.json").c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
    ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);

    // Whether this system refuses the rename at all: a plain rename over the held file tells.
    write_bytes(folder / L"probe.tmp", "probe");
    const bool rename_refused =
        !MoveFileExW((folder / L"probe.tmp").c_str(), (folder / L"settings.json").c_str(), MOVEFILE_REPLACE_EXISTING);
    std::printf("a rename over the held file is %s here\n", rename_refused ? "refused" : "allowed");
    if (!rename_refused) write_bytes(folder / L"settings.json", R"({"history_max": 7, "welcomed": false})");
    DeleteFileW((folder / L"probe.tmp").c_str());

    Launched launched = start_in_background(dirs);
    ASSERT_TRUE(launched.ok()) << launched.error;
    std::string seen;
    const bool saved = wait_until(
        [&] {
            const std::optional<std::string> text = read_file(folder / L"settings.json");
            seen = text.value_or("");
            return seen.find("\"welcomed\": true") != std::string::npos;
        },
        5000);
    EXPECT_TRUE(saved) << "settings.json holds: " << seen;
    EXPECT_NE(seen.find("\"history_max\": 7,"), std::string::npos) << seen;
    EXPECT_EQ(seen.back(), '}') << "an in-place write must cut the file to the new text";
    EXPECT_FALSE(fs::exists(folder / L"settings.tmp"));
}

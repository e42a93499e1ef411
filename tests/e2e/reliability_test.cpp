// What the program keeps of the user's data when things are not as they should be: a settings.json an editor
// spoiled, a settings.json another program holds open, history entries too large to draw in one piece and an
// annotation file that cannot be read. Observed from outside through the two app-data folders and the windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "annotation/annotation_file.h"
#include "harness.h"
#include "images/png.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr DWORD OVERLAY_TIMEOUT_MS = 5000;

bool send_mouse(POINT point, DWORD flags = 0) {
    INPUT input = mouse_input(point, flags);
    if (SendInput(1, &input, sizeof(INPUT)) != 1) return false;
    POINT now{};
    return wait_until([&] { return GetCursorPos(&now) && now.x == point.x && now.y == point.y; }, 2000);
}

void drag(POINT from, POINT to) {
    ASSERT_TRUE(send_mouse(from));
    pump_for(50);
    ASSERT_TRUE(send_mouse(from, MOUSEEVENTF_LEFTDOWN));
    pump_for(50);
    for (int step = 1; step <= 4; ++step) {
        ASSERT_TRUE(send_mouse({from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4}));
        pump_for(20);
    }
    ASSERT_TRUE(send_mouse(to, MOUSEEVENTF_LEFTUP));
    pump_for(100);
}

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

fs::path history_of(const TempDirs& dirs) { return dirs.localappdata / L"Lumiwren" / L"Verlauf"; }

// One history entry of a plain 800 × 500 image with these annotations, and settings that skip the welcome page.
void put_entry(const TempDirs& dirs, const std::string& id, const std::string& json) {
    write_bytes(dirs.appdata / L"Lumiwren" / L"settings.json", R"({"welcomed": true})");
    RgbaBitmap image{800, 500, std::vector<uint8_t>(size_t{800} * 500 * 4, 230)};
    const std::vector<uint8_t> png = encode_png(image).value.value();
    write_bytes(history_of(dirs) / (id + ".png"), std::string(png.begin(), png.end()));
    write_bytes(history_of(dirs) / (id + ".json"), json);
}

// The main window of the process, shown, and answering messages.
HWND shown_and_answering(const Process& process) {
    HWND window = nullptr;
    wait_until(
        [&] {
            window = visible_window(MAIN_CLASS);
            DWORD owner = 0;
            if (window) GetWindowThreadProcessId(window, &owner);
            return window && owner == process.id();
        },
        START_TIMEOUT_MS);
    if (!window) return nullptr;
    DWORD_PTR ignored = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 3000, &ignored) ? window : nullptr;
}

}  // namespace

// The newest entry opens at start. A pen stroke of 70 000 points once overflowed the stack as it was drawn, at
// every start; a text of 10 000 lines kept the window from showing for 13 s.
TEST(Reliability, LongStrokesAndTextsOpenAtStartAndTheWindowAnswers) {
    Item pen{Pen{{}, false}, {230, 40, 40, 255}, 4};
    for (int i = 0; i < 70'000; ++i)
        std::get<Pen>(pen.kind).points.push_back({float(50 + i % 700), float(50 + (i / 700) * 4 % 400)});
    std::string lines;
    for (int i = 0; i < 10'000; ++i) lines += "Line " + std::to_string(i) + " of a long note\n";
    const Item text{Text{{20, 20}, lines, 28, false}, {0, 0, 0, 255}, 2};
    const std::pair<const char*, Item> cases[] = {{"pen stroke of 70 000 points", pen}, {"text of 10 000 lines", text}};
    for (const auto& [name, item] : cases) {
        SCOPED_TRACE(name);
        TempDirs dirs;
        put_entry(dirs, "20250314-093005-042", encode_item_list({item}));
        Launched launched = launch({}, dirs);
        ASSERT_TRUE(launched.ok()) << launched.error;
        const DWORD started = GetTickCount();
        HWND window = shown_and_answering(*launched.process);
        ASSERT_NE(window, nullptr) << "no main window that answers";
        std::printf("%s: shown and answering after %lu ms\n", name, GetTickCount() - started);
        // Frames go on being drawn with the entry open: still there, still answering.
        pump_for(2000);
        EXPECT_TRUE(launched.process->is_running());
        DWORD_PTR ignored = 0;
        EXPECT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 3000, &ignored));
        Shot shot = screenshot_png(std::string("reliability-long-") + (name[0] == 'p' ? "stroke" : "text"));
        EXPECT_TRUE(shot.ok()) << shot.error;
    }
}

// One colour component out of range made the whole annotation file read as empty, and the next autosave replaced
// it with the new arrow alone. The user's bytes are kept beside the entry before anything overwrites them.
TEST(Reliability, AnUnreadableAnnotationFileSurvivesAnEdit) {
    TempDirs dirs;
    const std::string id = "20250314-093005-042";
    const std::string broken = R"([{"kind":{"Cover":{"rect":[0,0,90,90]}},"color":[0,0,0,255],"width":1},)"
                               R"({"kind":{"Cover":{"rect":[50,50,90,90]}},"color":[256,0,0,255],"width":1}])";
    put_entry(dirs, id, broken);
    Launched launched = launch({}, dirs);
    ASSERT_TRUE(launched.ok()) << launched.error;
    HWND window = shown_and_answering(*launched.process);
    ASSERT_NE(window, nullptr);
    pump_for(500);
    EXPECT_EQ(read_file(history_of(dirs) / (id + ".json.bad")), broken);

    // An arrow drawn across the middle of the window with the default tool, then the quiet second of autosave.
    RECT client{};
    GetClientRect(window, &client);
    POINT centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(window, &centre);
    SetForegroundWindow(window);
    drag({centre.x - 80, centre.y - 40}, {centre.x + 80, centre.y + 40});
    const fs::path json = history_of(dirs) / (id + ".json");
    EXPECT_TRUE(wait_until([&] { return read_file(json) != broken; }, 8000)) << "no autosave came";
    const std::optional<std::string> saved = read_file(json);
    ASSERT_TRUE(saved);
    EXPECT_EQ(decode_item_list(*saved).size(), 1u) << *saved;
    EXPECT_EQ(read_file(history_of(dirs) / (id + ".json.bad")), broken);
}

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
    drag({100, 100}, {300, 250});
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

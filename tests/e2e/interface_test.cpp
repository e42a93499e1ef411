// The main window's pages as a user meets them: the welcome page of a first start, the settings page of
// --settings, and the strip of recent screenshots with its context menu; observed from outside through screen
// grabs (kept in <build>/e2e-shots for a person to look at) and the history folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>

#include "harness.h"
#include "images/image_files.h"
#include "images/png.h"
#include "tray/tray_command.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr DWORD SETTLE_MS = 1500;
constexpr std::array<uint8_t, 3> ACCENT_RGB{0, 150, 155};
constexpr std::array<uint8_t, 3> DELETE_RGB{198, 40, 40};

// The client area of the window, cut from a grab of the screen saved under name.
std::optional<RgbaBitmap> grab_client(HWND window, const std::string& name) {
    const Shot shot = screenshot_png(name);
    if (!shot.ok()) return std::nullopt;
    const std::optional<RgbaBitmap> screen = read_png_file(shot.path);
    if (!screen) return std::nullopt;
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const RECT desk = virtual_screen();
    RgbaBitmap out{static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom), {}};
    out.pixels.reserve(size_t{out.width} * out.height * 4);
    for (LONG y = 0; y < client.bottom; ++y)
        for (LONG x = 0; x < client.right; ++x) {
            const LONG sx = origin.x + x - desk.left, sy = origin.y + y - desk.top;
            if (sx < 0 || sy < 0 || sx >= LONG(screen->width) || sy >= LONG(screen->height)) {
                out.pixels.insert(out.pixels.end(), {0, 0, 0, 255});
                continue;
            }
            const uint8_t* p = &screen->pixels[(size_t(sy) * screen->width + size_t(sx)) * 4];
            out.pixels.insert(out.pixels.end(), p, p + 4);
        }
    return out;
}

bool color_near(const uint8_t* p, std::array<uint8_t, 3> rgb, int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(rgb[c])) > tolerance) return false;
    return true;
}

size_t count_color(const RgbaBitmap& image, std::array<uint8_t, 3> rgb, int tolerance = 4) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) n += color_near(&image.pixels[i], rgb, tolerance);
    return n;
}

// The grab against the kept regression image of that name: at most 1 % of the pixels may differ by more than 24
// in a channel (font hinting and the cursor's blink may move a few). LW_UPDATE_REFERENCES=1 writes the grab as
// the new reference instead; a missing reference is written and the test says so.
void expect_like_reference(const RgbaBitmap& grab, const std::string& name) {
    const fs::path reference = fs::path(LW_E2E_REFERENCE_DIR) / (name + ".png");
    const char* update = std::getenv("LW_UPDATE_REFERENCES");
    const std::optional<RgbaBitmap> kept = read_png_file(reference);
    if ((update && std::string(update) == "1") || !kept) {
        fs::create_directories(reference.parent_path());
        ASSERT_TRUE(write_png(reference, grab).ok());
        if (!kept) ADD_FAILURE() << "no reference image " << reference << ": written, look at it";
        return;
    }
    ASSERT_EQ(kept->width, grab.width) << name;
    ASSERT_EQ(kept->height, grab.height) << name;
    size_t differing = 0;
    for (size_t i = 0; i + 3 < grab.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(grab.pixels[i + c]) - int(kept->pixels[i + c])) > 24) {
                ++differing;
                break;
            }
    EXPECT_LE(differing, grab.pixels.size() / 4 / 100) << name << ": " << differing << " pixels differ";
}

HWND main_window(const TempDirs&) {
    HWND window = find_window(MAIN_CLASS, L"", START_TIMEOUT_MS);
    if (!window) return nullptr;
    if (!wait_until([&] { return IsWindowVisible(window) != FALSE; }, START_TIMEOUT_MS)) return nullptr;
    SetForegroundWindow(window);
    pump_for(SETTLE_MS);
    return window;
}

// The window in front first: ImGui's Windows backend reads the pointer only for the foreground window, and Wine's
// tray balloon may have taken the foreground meanwhile.
void move_to(HWND window, POINT client) {
    SetForegroundWindow(window);
    POINT screen = client;
    ClientToScreen(window, &screen);
    ASSERT_TRUE(send_inputs({mouse_input(screen, 0)}));
    pump_for(120);
}

void click_at(HWND window, POINT client, DWORD down, DWORD up) {
    SetForegroundWindow(window);
    POINT screen = client;
    ClientToScreen(window, &screen);
    // Each step gets time for a frame of its own: a press and release inside one frame would be no click.
    ASSERT_TRUE(send_inputs({mouse_input(screen, 0)}));
    pump_for(300);
    ASSERT_TRUE(send_inputs({mouse_input(screen, down)}));
    pump_for(250);
    ASSERT_TRUE(send_inputs({mouse_input(screen, up)}));
    pump_for(400);
}

// Settings that fix the interface language; every other key keeps its default.
void write_language(const TempDirs& dirs, const std::string& lang) {
    fs::create_directories(dirs.appdata / "Lumiwren");
    std::ofstream(dirs.appdata / "Lumiwren" / "settings.json") << "{\"lang\": \"" << lang << "\"}";
}

// The pointer away from every widget, so no hover look lands in a regression image.
void park_mouse() {
    const RECT desk = virtual_screen();
    (void)send_inputs({mouse_input({desk.right - 1, desk.bottom - 1}, 0)});
    pump_for(200);
}

// Eight entries, newest first 20250308 … 20250301; the fourth newest has no thumbnail file.
std::vector<std::string> seed_history(const TempDirs& dirs) {
    const fs::path folder = dirs.localappdata / "Lumiwren" / "Verlauf";
    fs::create_directories(folder);
    std::vector<std::string> ids;
    for (int day = 8; day >= 1; --day) {
        const std::string id = "2025030" + std::to_string(day) + "-1" + std::to_string(day) + "0000-000";
        RgbaBitmap image{320, 180, std::vector<uint8_t>(320 * 180 * 4, 255)};
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            image.pixels[i + 0] = uint8_t(30 * day);
            image.pixels[i + 1] = uint8_t(200 - 20 * day);
        }
        EXPECT_TRUE(save_image_file(image, folder / (id + ".png")).ok());
        if (ids.size() != 3) {
            EXPECT_TRUE(save_image_file(image, folder / (id + ".thumb.png")).ok());
        }
        ids.push_back(id);
    }
    return ids;
}

class Pages : public testing::TestWithParam<const char*> {
protected:
    HWND start(const std::vector<std::wstring>& args) {
        write_language(dirs, GetParam());
        app = launch(args, dirs);
        if (!app.ok()) return nullptr;
        HWND window = main_window(dirs);
        park_mouse();
        return window;
    }
    std::string shot(const char* page) const { return std::string(page) + "-" + (GetParam()[0] == 'E' ? "en" : "de"); }
    TempDirs dirs;
    Launched app;
};

TEST_P(Pages, FirstStartShowsTheWelcomePage) {
    HWND window = start({});
    ASSERT_NE(window, nullptr) << app.error;
    const std::optional<RgbaBitmap> client = grab_client(window, shot("welcome"));
    ASSERT_TRUE(client);
    // The welcome page's Screenshot button alone is 200 × 46 of ACCENT; the top bar's is far smaller.
    EXPECT_GT(count_color(*client, ACCENT_RGB), 6000u);
    expect_like_reference(*client, shot("welcome"));

    // At the narrowest window the four buttons go two to a row, none cut off at the page's edge.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 720, 640, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    pump_for(SETTLE_MS);
    const std::optional<RgbaBitmap> narrow = grab_client(window, shot("welcome-narrow"));
    ASSERT_TRUE(narrow);
    EXPECT_GT(count_color(*narrow, ACCENT_RGB), 6000u);
    expect_like_reference(*narrow, shot("welcome-narrow"));
}

TEST_P(Pages, SettingsOptionOpensTheSettingsPageOverADimmedWindow) {
    HWND window = start({L"--settings"});
    ASSERT_NE(window, nullptr) << app.error;
    const std::optional<RgbaBitmap> client = grab_client(window, shot("settings"));
    ASSERT_TRUE(client);
    // The welcome page's fill (237, 238, 242) under black at alpha 100.
    const uint8_t* corner = &client->pixels[(size_t(client->height / 2) * client->width + 4) * 4];
    EXPECT_TRUE(color_near(corner, {144, 145, 147}, 6))
        << int(corner[0]) << "," << int(corner[1]) << "," << int(corner[2]);
    expect_like_reference(*client, shot("settings"));
}

TEST_P(Pages, AFileThatCannotBeOpenedShowsTheErrorDialog) {
    // A fixed path, so the message is the same in every run.
    HWND window = start({L"C:\\lumiwren-missing.png"});
    ASSERT_NE(window, nullptr) << app.error;
    const std::optional<RgbaBitmap> client = grab_client(window, shot("error"));
    ASSERT_TRUE(client);
    // Dimmed behind it, and its OK button in ACCENT.
    EXPECT_GT(count_color(*client, ACCENT_RGB), 1500u);
    expect_like_reference(*client, shot("error"));
}

TEST_P(Pages, StripShowsTheHistoryAndDeletesAnEntryFromItsMenu) {
    const std::vector<std::string> ids = seed_history(dirs);
    HWND window = start({});
    ASSERT_NE(window, nullptr) << app.error;
    const std::optional<RgbaBitmap> strip = grab_client(window, shot("strip"));
    ASSERT_TRUE(strip);
    expect_like_reference(*strip, shot("strip"));

    // The strip lies right above the bottom bar (22 + 3 + 3): cells of 150 × 98, 10 apart, 10 from the left.
    const SIZE size = client_size(window);
    const LONG cell_top = size.cy - 28 - 118 + 8;
    const POINT cell{10 + 3 * 160 + 75, cell_top + 40};
    click_at(window, cell, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    const std::optional<RgbaBitmap> menu = grab_client(window, shot("strip-menu"));
    ASSERT_TRUE(menu);
    // Delete is the menu's only red text; the menu opens at the pointer (the pen colour swatch above is red too).
    LONG sum_x = 0, sum_y = 0, n = 0;
    for (LONG y = std::max<LONG>(cell.y - 40, 0); y < LONG(menu->height); ++y)
        for (LONG x = std::max<LONG>(cell.x - 220, 0); x < LONG(menu->width); ++x)
            if (color_near(&menu->pixels[(size_t(y) * menu->width + size_t(x)) * 4], DELETE_RGB, 30)) {
                sum_x += x;
                sum_y += y;
                ++n;
            }
    ASSERT_GT(n, 20) << "no Delete row";
    click_at(window, {sum_x / n, sum_y / n}, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);

    const fs::path folder = dirs.localappdata / "Lumiwren" / "Verlauf";
    EXPECT_TRUE(wait_until([&] { return !fs::exists(folder / (ids[3] + ".png")); }, 3000));
    for (size_t i = 0; i < ids.size(); ++i)
        if (i != 3) {
            EXPECT_TRUE(fs::exists(folder / (ids[i] + ".png"))) << ids[i];
        }
    park_mouse();
    (void)grab_client(window, shot("strip-after-delete"));

    // A narrow window: the texts of the bottom bar give way, the zoom controls stay.
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 560, 640, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    pump_for(SETTLE_MS);
    const std::optional<RgbaBitmap> narrow = grab_client(window, shot("bottom-narrow"));
    ASSERT_TRUE(narrow);
    expect_like_reference(*narrow, shot("bottom-narrow"));
}

INSTANTIATE_TEST_SUITE_P(Languages, Pages, testing::Values("En", "De"),
                         [](const testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

// The client point's colour in a fresh grab.
std::optional<std::array<uint8_t, 3>> pixel_at(HWND window, POINT at, const std::string& name) {
    const std::optional<RgbaBitmap> client = grab_client(window, name);
    if (!client || at.x < 0 || at.y < 0 || at.x >= LONG(client->width) || at.y >= LONG(client->height))
        return std::nullopt;
    const uint8_t* p = &client->pixels[(size_t(at.y) * client->width + size_t(at.x)) * 4];
    return std::array<uint8_t, 3>{p[0], p[1], p[2]};
}

// The main menu opened from the top bar: its picture, its fill, and the Language row found by hovering down the
// rows until its submenu shows beside the drop-down.
struct MainMenu {
    RgbaBitmap picture;
    std::array<uint8_t, 3> fill{};
    LONG probe_x = 0;     // beside the drop-down, where the submenu shows
    LONG language_y = 0;  // the first hovered line of the Language row
    const uint8_t* at(LONG x, LONG y) const { return &picture.pixels[(size_t(y) * picture.width + size_t(x)) * 4]; }
};

void open_main_menu(HWND window, const std::string& name, LONG hover_step, MainMenu& menu) {
    // The Menu button is the top bar's first widget: 36 × 30 at the panel's margins (10, 7).
    click_at(window, {28, 22}, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    std::optional<RgbaBitmap> picture = grab_client(window, name);
    ASSERT_TRUE(picture);
    menu.picture = std::move(*picture);
    // The drop-down's right edge: its fill from its left padding, then along its top padding to where it ends.
    menu.fill = {menu.at(13, 60)[0], menu.at(13, 60)[1], menu.at(13, 60)[2]};
    LONG right = 13;
    while (right + 1 < LONG(menu.picture.width) && color_near(menu.at(right + 1, 43), menu.fill, 2)) ++right;
    ASSERT_GT(right, 200) << "no drop-down under the Menu button";
    menu.probe_x = right + 40;
    std::optional<LONG> language;
    for (LONG y = 45; y < 700 && !language; y += hover_step) {
        move_to(window, {60, y});
        const auto beside = pixel_at(window, {menu.probe_x, y}, "menu-probe");
        ASSERT_TRUE(beside);
        if (color_near(beside->data(), menu.fill, 2)) language = y;
    }
    ASSERT_TRUE(language) << "no Language row: its submenu never showed";
    menu.language_y = *language;
}

TEST(Interface, ChoosingDeutschInTheLanguageMenuIsSavedAndShown) {
    TempDirs dirs;
    Launched app = launch({}, dirs);
    ASSERT_TRUE(app.ok()) << app.error;
    HWND window = main_window(dirs);
    ASSERT_NE(window, nullptr);
    MainMenu menu;
    ASSERT_NO_FATAL_FAILURE(open_main_menu(window, "menu-en", 4, menu));
    const POINT probe{menu.probe_x, 0};
    const std::array<uint8_t, 3> fill = menu.fill;
    // Into the submenu along the Language row; its three rows fill it evenly, Deutsch in the middle.
    move_to(window, {probe.x, menu.language_y});
    const std::optional<RgbaBitmap> open = grab_client(window, "menu-language-en");
    ASSERT_TRUE(open);
    expect_like_reference(*open, "menu-language-en");
    const auto fill_at = [&](LONG y) {
        return color_near(&open->pixels[(size_t(y) * open->width + size_t(probe.x)) * 4], fill, 2);
    };
    LONG top = menu.language_y, bottom = menu.language_y;
    while (top > 0 && fill_at(top - 1)) --top;
    while (bottom + 1 < LONG(open->height) && fill_at(bottom + 1)) ++bottom;
    click_at(window, {probe.x, (top + bottom) / 2}, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);

    const fs::path settings = dirs.appdata / "Lumiwren" / "settings.json";
    EXPECT_TRUE(wait_until(
        [&] {
            const std::optional<std::string> text = read_file(settings);
            return text && text->find("\"lang\": \"De\"") != std::string::npos;
        },
        3000));
    (void)grab_client(window, "welcome-de");
}

// Below the top panel (44 points high) and the line along its lower edge.
constexpr LONG TOP_PANEL_END = 46;

// The top left of slot 0's Change button on the settings page, opened over the dimmed window.
void find_first_change_button(HWND window, POINT& button) {
    const std::optional<RgbaBitmap> page = grab_client(window, "settings-probe");
    ASSERT_TRUE(page);
    const auto at = [&](LONG x, LONG y) { return &page->pixels[(size_t(y) * page->width + size_t(x)) * 4]; };
    // The dialog is 520 pt of content and 20 of padding on each side, centred; its top is where the dimmed
    // backdrop ends along the middle, below the top panel and the line under it.
    const LONG width = LONG(page->width), middle = width / 2;
    LONG top = TOP_PANEL_END;
    while (top + 1 < LONG(page->height) && color_near(at(middle, top), {144, 145, 147}, 8)) ++top;
    const std::array<uint8_t, 3> fill{at(middle, top + 4)[0], at(middle, top + 4)[1], at(middle, top + 4)[2]};
    // The button starts after the 170 pt name cell and the 190 pt key box, 6 pt apart.
    const LONG change_x = (width - 560) / 2 + 20 + 170 + 6 + 190 + 6 + 6;
    LONG y = top + 20;
    while (y + 1 < LONG(page->height) && color_near(at(change_x, y), fill, 3)) ++y;
    ASSERT_LT(y, top + 200) << "no Change button";
    button = {change_x, y};
}

// The screenshot shortcut in settings.json became Ctrl+Shift+K within three seconds.
bool saved_ctrl_shift_k(const TempDirs& dirs) {
    const fs::path settings = dirs.appdata / "Lumiwren" / "settings.json";
    return wait_until(
        [&] {
            const std::optional<std::string> text = read_file(settings);
            return text && text->find("\"vk\": 75,\n    \"ctrl\": true,\n    \"shift\": true") != std::string::npos;
        },
        3000);
}

// Clicks Change and gives the page a moment to arm the row.
void arm_change(HWND window, POINT change) {
    click_at(window, {change.x + 10, change.y + 12}, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    park_mouse();
    pump_for(300);
}

// A fresh start on the settings page, and where its first Change button is.
struct SettingsStart {
    Launched app;
    HWND window = nullptr;
    POINT change{};
};

void start_on_settings(const TempDirs& dirs, SettingsStart& started) {
    started.app = launch({L"--settings"}, dirs);
    ASSERT_TRUE(started.app.ok()) << started.app.error;
    started.window = main_window(dirs);
    ASSERT_NE(started.window, nullptr);
    ASSERT_NO_FATAL_FAILURE(find_first_change_button(started.window, started.change));
}

TEST(Interface, ChangeRecordsANewScreenshotShortcutThatThenOpensTheOverlay) {
    TempDirs dirs;
    SettingsStart started;
    ASSERT_NO_FATAL_FAILURE(start_on_settings(dirs, started));
    const HWND window = started.window;
    const POINT change = started.change;
    click_at(window, {change.x + 10, change.y + 12}, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    park_mouse();
    const std::optional<RgbaBitmap> armed = grab_client(window, "settings-armed-en");
    ASSERT_TRUE(armed);
    expect_like_reference(*armed, "settings-armed-en");

    ASSERT_TRUE(send_key_chord('K', MOD_CONTROL | MOD_SHIFT));
    EXPECT_TRUE(saved_ctrl_shift_k(dirs));
    (void)grab_client(window, "settings-recorded-en");
    // The tray thread registers the new chord on its next tick; the keyboard hook knows it at once.
    pump_for(500);
    ASSERT_TRUE(send_key_chord('K', MOD_CONTROL | MOD_SHIFT));
    EXPECT_TRUE(wait_until([] { return visible_window(OVERLAY_CLASS) != nullptr; }, 5000));
    ASSERT_TRUE(send_key_chord(VK_ESCAPE));
}

// A screenshot from the tray menu while Change waits for a chord: the capture takes the keyboard hook, so afterwards
// the row is usable again and records the next chord.
TEST(Interface, AScreenshotFromTheTrayWhileAShortcutIsRecordedLeavesTheRowUsable) {
    TempDirs dirs;
    SettingsStart started;
    ASSERT_NO_FATAL_FAILURE(start_on_settings(dirs, started));
    const HWND window = started.window;
    const POINT change = started.change;
    HWND tray = nullptr;
    ASSERT_TRUE(wait_until(
        [&] {
            tray = FindWindowW(TRAY_CLASS.c_str(), nullptr);
            DWORD owner = 0;
            if (tray) GetWindowThreadProcessId(tray, &owner);
            return tray && owner == started.app.process->id();
        },
        5000));
    arm_change(window, change);

    ASSERT_TRUE(post_message(tray, WM_TRAY_COMMAND, static_cast<WPARAM>(TrayCommand::Screenshot)));
    ASSERT_TRUE(wait_until([] { return visible_window(OVERLAY_CLASS) != nullptr; }, 5000));
    ASSERT_TRUE(send_key_chord(VK_ESCAPE));
    ASSERT_TRUE(wait_until([] { return visible_window(OVERLAY_CLASS) == nullptr; }, 5000));
    pump_for(500);
    (void)grab_client(window, "settings-after-tray-capture-en");

    arm_change(window, change);
    ASSERT_TRUE(send_key_chord('K', MOD_CONTROL | MOD_SHIFT));
    EXPECT_TRUE(saved_ctrl_shift_k(dirs))
        << "the row still waits for the chord that the capture took";
}

// Closing the window while Change waits only hides it; a key then typed elsewhere must not become the shortcut.
TEST(Interface, AKeyTypedAfterTheWindowClosedDuringChangeIsNoShortcut) {
    TempDirs dirs;
    SettingsStart started;
    ASSERT_NO_FATAL_FAILURE(start_on_settings(dirs, started));
    const HWND window = started.window;
    const POINT change = started.change;
    arm_change(window, change);
    ASSERT_TRUE(post_message(window, WM_CLOSE));
    ASSERT_TRUE(wait_until([&] { return !IsWindowVisible(window); }, 3000));
    pump_for(300);
    ASSERT_TRUE(send_key_chord('H'));
    pump_for(1000);
    const std::optional<std::string> text = read_file(dirs.appdata / "Lumiwren" / "settings.json");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"hotkey_capture\": {\n    \"vk\": 44,"), std::string::npos) << *text;
}

}  // namespace

TEST_P(Pages, TheMainMenuOpensTheAboutDialog) {
    HWND window = start({});
    ASSERT_NE(window, nullptr) << app.error;
    MainMenu menu;
    ASSERT_NO_FATAL_FAILURE(open_main_menu(window, shot("menu"), 3, menu));
    // About is the next line of text below the Language row's label in the menu's picture.
    const auto has_text = [&](LONG y) {
        for (LONG x = 40; x < 140; ++x)
            if (menu.at(x, y)[0] < 120) return true;
        return false;
    };
    const LONG height = LONG(menu.picture.height);
    LONG y = menu.language_y;
    while (y < height && !has_text(y)) ++y;
    while (y < height && has_text(y)) ++y;
    while (y < height && !has_text(y)) ++y;
    const LONG about_top = y;
    while (y < height && has_text(y)) ++y;
    ASSERT_LT(y, height) << "no row below Language";
    // The first click on the parent menu only closes the open submenu; the second chooses the row.
    click_at(window, {60, (about_top + y) / 2}, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    click_at(window, {60, (about_top + y) / 2}, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    park_mouse();
    const std::optional<RgbaBitmap> shown = grab_client(window, shot("about"));
    ASSERT_TRUE(shown);
    // The window under the dialog is dimmed (black at alpha 100 over the welcome page's fill).
    const uint8_t* corner = &shown->pixels[(size_t(shown->height / 2) * shown->width + 4) * 4];
    EXPECT_TRUE(color_near(corner, {144, 145, 147}, 6))
        << "no dialog over the window: " << int(corner[0]) << "," << int(corner[1]) << "," << int(corner[2]);
    expect_like_reference(*shown, shot("about"));
}

TEST_P(Pages, TheMenuShowsTheLanguageSubmenu) {
    HWND window = start({});
    ASSERT_NE(window, nullptr) << app.error;
    MainMenu menu;
    ASSERT_NO_FATAL_FAILURE(open_main_menu(window, shot("menu"), 4, menu));
    move_to(window, {menu.probe_x, menu.language_y});
    const std::optional<RgbaBitmap> open = grab_client(window, shot("menu-language"));
    ASSERT_TRUE(open);
    expect_like_reference(*open, shot("menu-language"));
}

TEST_P(Pages, ChangeArmsASlotOfTheSettingsPage) {
    HWND window = start({L"--settings"});
    ASSERT_NE(window, nullptr) << app.error;
    POINT change{};
    ASSERT_NO_FATAL_FAILURE(find_first_change_button(window, change));
    click_at(window, {change.x + 10, change.y + 12}, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    park_mouse();
    const std::optional<RgbaBitmap> armed = grab_client(window, shot("settings-armed"));
    ASSERT_TRUE(armed);
    expect_like_reference(*armed, shot("settings-armed"));
    ASSERT_TRUE(send_key_chord(VK_ESCAPE));  // ends the waiting for a chord
}

namespace {

// The centre of the first run of the number fields' fill (244, 245, 247), 50 to 80 pixels long, on the rows
// above the Done button: the history size field, the page's last number field.
std::optional<POINT> history_size_field(const RgbaBitmap& page) {
    const auto at = [&](LONG x, LONG y) { return &page.pixels[(size_t(y) * page.width + size_t(x)) * 4]; };
    LONG done_top = -1;
    for (LONG y = LONG(page.height) - 1; y > 0 && done_top < 0; --y)
        for (LONG x = LONG(page.width) / 2; x < LONG(page.width); ++x)
            if (color_near(at(x, y), ACCENT_RGB, 4)) {
                // The Done button's top: climb while its column stays ACCENT.
                done_top = y;
                while (done_top > 0 && color_near(at(x, done_top - 1), ACCENT_RGB, 4)) --done_top;
                break;
            }
    if (done_top < 0) return std::nullopt;
    for (LONG y = done_top - 4; y > std::max<LONG>(done_top - 90, 0); --y) {
        LONG run = 0;
        for (LONG x = 0; x < LONG(page.width); ++x) {
            if (color_near(at(x, y), {244, 245, 247}, 1)) {
                ++run;
                continue;
            }
            if (run >= 50 && run <= 80) return POINT{x - run / 2, y};
            run = 0;
        }
    }
    return std::nullopt;
}

}  // namespace

// Typing 100 over the default 60 passed 1 (clamped to 5) and 10 on its way: none of them may prune the history.
TEST_P(Pages, TypingALargerHistorySizeKeepsEveryEntry) {
    const std::vector<std::string> ids = seed_history(dirs);
    HWND window = start({L"--settings"});
    ASSERT_NE(window, nullptr) << app.error;
    const std::optional<RgbaBitmap> page = grab_client(window, shot("settings-history"));
    ASSERT_TRUE(page);
    const std::optional<POINT> field = history_size_field(*page);
    ASSERT_TRUE(field) << "no history size field";
    // One click gives the caret, with the old value selected.
    click_at(window, *field, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    const fs::path folder = dirs.localappdata / "Lumiwren" / "Verlauf";
    const auto entries = [&] {
        size_t n = 0;
        for (const std::string& id : ids) n += fs::exists(folder / (id + ".png"));
        return n;
    };
    for (const WORD digit : {WORD('1'), WORD('0'), WORD('0')}) {
        ASSERT_TRUE(send_key_chord(digit));
        pump_for(400);
        EXPECT_EQ(entries(), ids.size()) << "after typing " << char(digit);
    }
    ASSERT_TRUE(send_key_chord(VK_RETURN));
    const fs::path settings = dirs.appdata / "Lumiwren" / "settings.json";
    EXPECT_TRUE(wait_until(
        [&] {
            const std::optional<std::string> text = read_file(settings);
            return text && text->find("\"history_max\": 100") != std::string::npos;
        },
        3000))
        << read_file(settings).value_or("no settings.json");
    pump_for(500);
    EXPECT_EQ(entries(), ids.size());
}

// A file dialog takes the focus while Ctrl is down and gets the release: back in the editor, no modifier may
// still count as held, so B chooses the Blur tool (with Ctrl it would be Bake, which does nothing here).
TEST(Interface, AFileDialogOpenedAndCancelledLeavesNoModifierHeld) {
    TempDirs dirs;
    write_language(dirs, "En");
    (void)seed_history(dirs);
    Launched app = launch({}, dirs);
    ASSERT_TRUE(app.ok()) << app.error;
    HWND window = main_window(dirs);
    ASSERT_NE(window, nullptr);
    park_mouse();
    // The highlighted tool of the palette: the ACCENT pixels in the top bar, by their mean x.
    const auto tool_x = [&](const std::string& name) -> std::optional<double> {
        const std::optional<RgbaBitmap> client = grab_client(window, name);
        if (!client) return std::nullopt;
        double sum = 0;
        size_t n = 0;
        for (uint32_t y = 0; y < 60 && y < client->height; ++y)
            for (uint32_t x = 0; x < client->width / 2; ++x)
                if (color_near(&client->pixels[(size_t(y) * client->width + x) * 4], ACCENT_RGB, 4)) {
                    sum += x;
                    ++n;
                }
        if (n == 0) return std::nullopt;
        return sum / double(n);
    };
    const std::optional<double> before = tool_x("dialog-before");
    ASSERT_TRUE(before) << "no tool highlighted";

    // Ctrl+O, with Ctrl still down while the dialog opens and released in it, as a hand does.
    ASSERT_TRUE(send_inputs({key_input(VK_CONTROL, false), key_input('O', false), key_input('O', true)}));
    HWND dialog = find_window(L"#32770", L"", 10000);
    ASSERT_NE(dialog, nullptr) << "no open dialog";
    pump_for(500);
    ASSERT_TRUE(send_inputs({key_input(VK_CONTROL, true)}));
    pump_for(300);
    ASSERT_TRUE(send_key_chord(VK_ESCAPE));
    ASSERT_TRUE(wait_until([] { return FindWindowW(L"#32770", nullptr) == nullptr; }, 5000)) << "dialog stays";
    pump_for(800);
    SetForegroundWindow(window);
    pump_for(300);
    ASSERT_TRUE(send_key_chord('B'));
    pump_for(800);
    const std::optional<double> after = tool_x("dialog-after");
    ASSERT_TRUE(after);
    EXPECT_GT(std::abs(*after - *before), 20.0) << "B did not choose another tool";
}

// The editor as a user meets it: a capture opened for editing, copied with Ctrl+C, files opened from the command
// line, the window closed to the tray and the program quit from it; observed from outside through the windows,
// the clipboard and the history folder.
//
// The document's title is shown as the native window title "<title> – Lumiwren" (plain "Lumiwren" without a
// document), which is how these tests read it.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>
#include <string>

#include "harness.h"
#include "images/png.h"
#include "tray/tray_command.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// Right and bottom are exclusive, as in any RECT, so the window is 512 x 384 pixels: x runs from
// 300 to 811 and y from 200 to 583. Painting, window placement and the expected crops all work
// from these screen coordinates.
constexpr RECT PATTERN_RECT{300, 200, 812, 584};
constexpr DWORD SHOW_TIMEOUT_MS = 8000;
constexpr DWORD OVERLAY_TIMEOUT_MS = 5000;
constexpr POINT OUTSIDE_PATTERN{100, 100};

// Red and green hold the low bytes of x and y and repeat every 256 pixels; blue tells the repeats
// apart. (300,200) gives 44, 200, 132 and (556,200) gives 44, 200, 164. Within PATTERN_RECT blue
// peaks at 100 + 96 + 16 = 212, so it does not overflow, and the steps of 8 for y stay below the
// 32 for x.
std::array<uint8_t, 3> pattern_rgb(int x, int y) {
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(100 + (x >> 8) * 32 + (y >> 8) * 8)};
}

// Computes the expected image from the formula instead of reading the screen, so a wrong offset,
// size or channel order in a capture shows up as a mismatch. Rows run top-down, with rect's right
// and bottom edges left out.
RgbaBitmap pattern_crop(const RECT& rect) {
    RgbaBitmap image{static_cast<uint32_t>(rect.right - rect.left), static_cast<uint32_t>(rect.bottom - rect.top), {}};
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const auto [r, g, b] = pattern_rgb(x, y);
            // Opaque RGBA, while the window's own buffer holds the same colours as blue, green,
            // red and an unused byte.
            image.pixels.insert(image.pixels.end(), {r, g, b, 255});
        }
    return image;
}

// Draws from the vector whose address the window keeps in GWLP_USERDATA. While that is still null
// nothing is drawn, but BeginPaint and EndPaint still run; without them the area would stay
// invalid and WM_PAINT would keep coming.
LRESULT CALLBACK pattern_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wparam, lparam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    if (const auto* bgra = reinterpret_cast<const std::vector<uint8_t>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = PATTERN_RECT.right - PATTERN_RECT.left;
        // A negative height marks the rows as top-down, the order in which the constructor fills
        // them; a positive one would show the pattern upside down. The drawing call negates it
        // again to get 384.
        info.bmiHeader.biHeight = -(PATTERN_RECT.bottom - PATTERN_RECT.top);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, info.bmiHeader.biWidth, -info.bmiHeader.biHeight, 0, 0, 0, -info.bmiHeader.biHeight,
                          bgra->data(), &info, DIB_RGB_COLORS);
    }
    EndPaint(hwnd, &paint);
    return 0;
}

// The known pattern at PATTERN_RECT, topmost, painted by the test process.
class PatternWindow {
public:
    PatternWindow() {
        // Registered once per process: every test builds a new PatternWindow, and registering the
        // same class name a second time would fail.
        static const ATOM CLASS = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = pattern_proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"LumiwrenTest.EditorPattern";
            return RegisterClassW(&wc);
        }();
        for (int y = PATTERN_RECT.top; y < PATTERN_RECT.bottom; ++y)
            for (int x = PATTERN_RECT.left; x < PATTERN_RECT.right; ++x) {
                const auto [r, g, b] = pattern_rgb(x, y);
                // Byte order of a 32-bit BI_RGB pixel in memory: blue, green, red, unused.
                bgra_.insert(bgra_.end(), {b, g, r, 0});
            }
        hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, MAKEINTATOM(CLASS), L"editor test", WS_POPUP,
                                PATTERN_RECT.left, PATTERN_RECT.top, PATTERN_RECT.right - PATTERN_RECT.left,
                                PATTERN_RECT.bottom - PATTERN_RECT.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
        // Must come before the window is shown: a first paint without the pointer would draw
        // nothing and still mark the area as painted.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&bgra_));
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        // Sends WM_PAINT straight to the window procedure, so the pattern is drawn without waiting
        // for a message loop.
        UpdateWindow(hwnd_);
    }
    // The window holds the address of this object's bgra_, and the destructor destroys the handle,
    // so a copy would end in a second DestroyWindow on it.
    PatternWindow(const PatternWindow&) = delete;
    PatternWindow& operator=(const PatternWindow&) = delete;
    // The body runs before the members are destroyed, so the window is gone while the pixels it
    // points to still exist.
    ~PatternWindow() { DestroyWindow(hwnd_); }
    void hide() { ShowWindow(hwnd_, SW_HIDE); }

private:
    std::vector<uint8_t> bgra_;
    HWND hwnd_ = nullptr;
};

// Ctrl held across frames, as a person holds it: the editor reads the modifiers of the frame, not of each key.
bool ctrl_chord(WORD vk) {
    if (!send_inputs({key_input(VK_CONTROL, false)})) return false;
    pump_for(150);
    // The result is kept instead of returned at once, so that Ctrl is released even when the key
    // could not be sent; a Ctrl left down would alter all later input.
    const bool sent = send_inputs({key_input(vk, false), key_input(vk, true)});
    pump_for(150);
    // The release stands left of && so that it runs whatever sent holds.
    return send_inputs({key_input(VK_CONTROL, true)}) && sent;
}

// A missing image counts as different. Comparing the sizes as well as the bytes keeps apart images
// of equal byte count but different shape.
bool same_image(const std::optional<RgbaBitmap>& a, const RgbaBitmap& b) {
    return a && a->width == b.width && a->height == b.height && a->pixels == b.pixels;
}

std::wstring window_title(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// Walks all top-level windows of the class and checks the owning process, so a window of another
// process is not taken. The loop does not stop at a match: with several, the last one found is
// returned, and null with none.
HWND main_window_of(DWORD process) {
    HWND found = nullptr;
    for (HWND w = FindWindowExW(nullptr, nullptr, MAIN_CLASS.c_str(), nullptr); w;
         w = FindWindowExW(nullptr, w, MAIN_CLASS.c_str(), nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == process) found = w;
    }
    return found;
}

class Editor : public testing::Test {
protected:
    void start(const std::vector<std::wstring>& args) {
        launched = launch(args, dirs);
        ASSERT_TRUE(launched.ok()) << launched.error;
        ASSERT_TRUE(wait_until(
            [&] {
                tray = FindWindowW(TRAY_CLASS.c_str(), nullptr);
                main = main_window_of(process().id());
                return tray && main;
            },
            START_TIMEOUT_MS))
            << "no tray or main window of the started process";
        ASSERT_TRUE(send_mouse(OUTSIDE_PATTERN));
        pump_for(500);  // the keyboard thread installs its hook on its own
    }
    const Process& process() const { return *launched.process; }
    fs::path history_dir() const { return dirs.localappdata / L"Lumiwren" / L"Verlauf"; }
    bool main_visible() const { return IsWindowVisible(main) != FALSE; }
    bool wait_main_visible(bool visible, DWORD timeout_ms = SHOW_TIMEOUT_MS) const {
        return wait_until([&] { return main_visible() == visible; }, timeout_ms);
    }
    void tray_command(TrayCommand command) {
        ASSERT_TRUE(post_message(tray, WM_TRAY_COMMAND, static_cast<WPARAM>(command)));
    }

    std::set<std::string> history_ids() const { return history_entry_ids(history_dir()); }
    std::optional<std::string> wait_new_entry(const std::set<std::string>& before) const {
        return wait_new_history_entry(history_dir(), before);
    }

    // Print Screen, a drag over the pattern, Enter: the default action, Edit. The new entry's id.
    std::optional<std::string> capture_for_editing(const RECT& region) {
        const std::set<std::string> before = history_ids();
        if (!send_key_chord(VK_SNAPSHOT)) return std::nullopt;
        HWND overlay = nullptr;
        if (!wait_until([&] { return (overlay = visible_window(OVERLAY_CLASS)) != nullptr; }, OVERLAY_TIMEOUT_MS))
            return std::nullopt;
        pump_for(150);
        if (!drag({region.left, region.top}, {region.right, region.bottom})) return std::nullopt;
        pump_for(200);
        if (!send_key_chord(VK_RETURN)) return std::nullopt;
        if (!wait_until([] { return FindWindowW(OVERLAY_CLASS.c_str(), nullptr) == nullptr; }, OVERLAY_TIMEOUT_MS))
            return std::nullopt;
        return wait_new_entry(before);
    }

    TempDirs dirs;  // declared first, so it outlives the process
    PatternWindow pattern;
    Launched launched;
    HWND tray = nullptr;
    HWND main = nullptr;
};

// 300 x 200 pixels, at least 50 from each edge of the pattern. Its first pixel, (350,250), is 94,
// 250, 132.
constexpr RECT REGION{350, 250, 650, 450};

TEST_F(Editor, EditShowsTheCaptureAndCtrlCCopiesExactlyTheSelection) {
    start({L"--background"});
    EXPECT_TRUE(empty_clipboard());
    std::optional<std::string> id = capture_for_editing(REGION);
    ASSERT_TRUE(id) << "no history entry for the capture";
    ASSERT_TRUE(wait_main_visible(true)) << "Edit did not show the editor";
    // copy_after_capture (on by default) copied already; the editor's own copy must come after an empty clipboard.
    ASSERT_TRUE(wait_clipboard_png());
    EXPECT_TRUE(empty_clipboard());
    // The topmost pattern could otherwise cover the editor in the screenshot.
    pattern.hide();
    pump_for(500);
    Shot shot = screenshot_png("editor_capture_open");
    EXPECT_TRUE(shot.ok()) << shot.error;

    // Injected keys go to the foreground window, so the editor has to be in front before the
    // chord.
    SetForegroundWindow(main);
    pump_for(200);
    ASSERT_TRUE(ctrl_chord('C'));
    EXPECT_TRUE(same_image(wait_clipboard_png(), pattern_crop(REGION))) << "Ctrl+C did not copy the selection";

    // Typed faster than a frame: Ctrl is released before any frame could run, and it is still a copy.
    EXPECT_TRUE(empty_clipboard());
    ASSERT_TRUE(send_inputs(
        {key_input(VK_CONTROL, false), key_input('C', false), key_input('C', true), key_input(VK_CONTROL, true)}));
    EXPECT_TRUE(same_image(wait_clipboard_png(), pattern_crop(REGION))) << "a quick Ctrl+C was not a copy";
}

TEST_F(Editor, ASecondEntryOpenedKeepsTheFirstEntrysFiles) {
    start({L"--background"});
    std::optional<std::string> first = capture_for_editing(REGION);
    ASSERT_TRUE(first);
    ASSERT_TRUE(wait_main_visible(true));
    // Kept as raw bytes, not decoded pixels, so that even a rewrite with the same picture but a
    // different encoding is noticed.
    std::optional<std::string> first_png = read_file(history_dir() / (*first + ".png"));
    ASSERT_TRUE(first_png);

    // The editor lies over the pattern and would be in the second capture (Wine lets the foreground window cover
    // even a topmost one): close it to the tray first, as a user who wants the pattern would.
    ASSERT_TRUE(post_message(main, WM_CLOSE));
    ASSERT_TRUE(wait_main_visible(false));
    pump_for(300);
    // 100 x 80 pixels, unlike REGION, so mixing up the two entries already fails on the size.
    const RECT second_region{400, 300, 500, 380};
    std::optional<std::string> second = capture_for_editing(second_region);
    ASSERT_TRUE(second);
    ASSERT_TRUE(wait_main_visible(true));
    ASSERT_TRUE(wait_until([&] { return window_title(main) != L"Lumiwren"; }, SHOW_TIMEOUT_MS));
    pump_for(1500);  // beyond the autosave's quiet second
    EXPECT_EQ(read_file(history_dir() / (*first + ".png")), first_png) << "the first entry's image changed";
    EXPECT_TRUE(read_png_file(history_dir() / (*first + ".thumb.png")));
    EXPECT_TRUE(same_image(read_png_file(history_dir() / (*second + ".png")), pattern_crop(second_region)));
}

TEST_F(Editor, AStartWithAPngOpensItUnderItsName) {
    const fs::path picture = dirs.root / L"Bild mit Ä.png";
    ASSERT_TRUE(write_png(picture, pattern_crop(REGION)).ok());
    start({picture.wstring()});
    ASSERT_TRUE(wait_main_visible(true));
    // The escapes spell Ä and the en dash, independent of the source file's encoding. The title is
    // polled because a visible window does not prove that the title is set yet.
    EXPECT_TRUE(wait_until([&] { return window_title(main) == L"Bild mit \u00C4.png \u2013 Lumiwren"; }, 5000))
        << "title: " << testing::PrintToString(window_title(main));
}

// A palette BMP with run-length rows, as ImageMagick and other programs write one: it opens, and Ctrl+C copies its
// pixels exactly.
TEST_F(Editor, AStartWithARunLengthBmpOpensItAndCopiesItsPixels) {
    std::vector<uint8_t> bmp = {'B', 'M'};
    const auto u16 = [&](uint32_t v) { bmp.push_back(uint8_t(v)), bmp.push_back(uint8_t(v >> 8)); };
    const auto u32 = [&](uint32_t v) { u16(v & 0xffff), u16(v >> 16); };
    u32(0), u32(0), u32(14 + 40 + 12);                                  // file header: the rows after three colours
    u32(40), u32(3), u32(2), u16(1), u16(8), u32(1);                    // 3 × 2, 8 bits, BI_RLE8
    u32(0), u32(0), u32(0), u32(3), u32(0);                             // three colours used
    bmp.insert(bmp.end(), {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});  // red, green, blue as B, G, R, 0
    // Bottom row: a run of three blue; end of row; top row: red, green, red as they stand; end of image.
    bmp.insert(bmp.end(), {3, 2, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1});
    const fs::path picture = dirs.root / L"palette.bmp";
    {
        std::ofstream out(picture, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
        ASSERT_TRUE(out.good());
    }
    const RgbaBitmap expected{3, 2, {255, 0, 0,   255, 0, 255, 0,   255, 255, 0, 0,   255,  //
                                     0,   0, 255, 255, 0, 0,   255, 255, 0,   0, 255, 255}};

    EXPECT_TRUE(empty_clipboard());
    start({picture.wstring()});
    ASSERT_TRUE(wait_main_visible(true));
    ASSERT_TRUE(wait_until([&] { return window_title(main) == L"palette.bmp \u2013 Lumiwren"; }, 5000))
        << "title: " << testing::PrintToString(window_title(main));
    SetForegroundWindow(main);
    pump_for(200);
    ASSERT_TRUE(ctrl_chord('C'));
    EXPECT_TRUE(same_image(wait_clipboard_png(), expected)) << "Ctrl+C did not copy the file's pixels";
}

TEST_F(Editor, ClosingHidesTheWindowAndTheProgramGoesOn) {
    start({});
    ASSERT_TRUE(wait_main_visible(true));
    ASSERT_TRUE(post_message(main, WM_CLOSE));
    EXPECT_TRUE(wait_main_visible(false)) << "the window stayed";
    // Gives a delayed exit time to happen; checked at once, a program on its way out would still
    // count as running.
    pump_for(1500);
    EXPECT_TRUE(process().is_running()) << "closing ended the program";
    EXPECT_TRUE(IsWindow(tray));
    tray_command(TrayCommand::ShowEditor);
    EXPECT_TRUE(wait_main_visible(true)) << "the tray could not bring it back";
}

TEST_F(Editor, TrayQuitEndsTheProgramWithTheEntrysFilesComplete) {
    start({L"--background"});
    std::optional<std::string> id = capture_for_editing(REGION);
    ASSERT_TRUE(id);
    ASSERT_TRUE(wait_main_visible(true));
    tray_command(TrayCommand::Quit);
    const std::optional<DWORD> code = wait_exit(process(), 5000);
    ASSERT_TRUE(code) << "Quit did not end the program";
    EXPECT_EQ(*code, 0u);
    // Read only after the process has ended, so nothing can complete the files later.
    EXPECT_TRUE(same_image(read_png_file(history_dir() / (*id + ".png")), pattern_crop(REGION)));
    EXPECT_TRUE(read_png_file(history_dir() / (*id + ".thumb.png")));
}

TEST_F(Editor, ABackgroundStartStaysHiddenUntilShowEditor) {
    start({L"--background"});
    // Time for a window that wrongly appears late to do so before the check.
    pump_for(1500);
    EXPECT_FALSE(main_visible());
    tray_command(TrayCommand::ShowEditor);
    EXPECT_TRUE(wait_main_visible(true));
}

}  // namespace

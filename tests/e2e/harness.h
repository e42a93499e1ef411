#pragma once
// Drives the real Lumiwren.exe from outside, as a user or Windows would: separate process, own app-data
// folders, input through SendInput, observation through window lookups, files and screen grabs.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "images/rgba_bitmap.h"
#include "winsys/owned.h"

namespace e2e {

// The program's windows as the tests look for them, and how long a start may take under Wine.
inline const std::wstring TRAY_CLASS = L"Lumiwren.Tray";
inline const std::wstring OVERLAY_CLASS = L"Lumiwren.Overlay";
inline const std::wstring MAIN_CLASS = L"Lumiwren.Main";
inline constexpr DWORD START_TIMEOUT_MS = 20000;

using OwnedHandle = Owned<HANDLE, CloseHandle>;  // CreateProcessW, CreateMutexW, ...

// Fresh empty folders for the program's APPDATA, LOCALAPPDATA and TEMP/TMP; removed with everything in them.
class TempDirs {
public:
    TempDirs();
    TempDirs(const TempDirs&) = delete;
    TempDirs& operator=(const TempDirs&) = delete;
    ~TempDirs();

    std::filesystem::path root;
    std::filesystem::path appdata;
    std::filesystem::path localappdata;
    std::filesystem::path temp;
};

// A started process; the destructor terminates it when it still runs and waits for its end.
class Process {
public:
    Process(OwnedHandle process, DWORD id) : process_(std::move(process)), id_(id) {}
    Process(Process&&) = default;
    Process& operator=(Process&& other) noexcept;
    ~Process();

    HANDLE handle() const { return process_.get(); }
    DWORD id() const { return id_; }
    bool is_running() const;
    void terminate();

private:
    OwnedHandle process_;
    DWORD id_ = 0;
};

struct Launched {
    std::optional<Process> process;
    std::string error;  // why the start failed; empty when process is set
    bool ok() const { return process.has_value(); }
};

// Lumiwren.exe next to the test binary.
std::filesystem::path program_path();

// The build folder (the one with CMakeCache.txt above the test binary); the test binary's folder otherwise.
std::filesystem::path build_dir();

// Starts Lumiwren.exe with args and an environment whose APPDATA, LOCALAPPDATA, TEMP and TMP point into dirs.
Launched launch(const std::vector<std::wstring>& args, const TempDirs& dirs);

// The exit code once the process has ended within timeout_ms.
std::optional<DWORD> wait_exit(const Process& process, DWORD timeout_ms);

// Polls FindWindowW every 20 ms; an empty title matches any title. Null when nothing appeared in time.
HWND find_window(const std::wstring& class_name, const std::wstring& title, DWORD timeout_ms);

SIZE client_size(HWND window);

// The whole file as bytes; nullopt when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

struct Shot {
    std::filesystem::path path;
    std::string error;
    bool ok() const { return error.empty(); }
};
// Grabs the whole virtual screen into <build>/e2e-shots/<name>.png, for a person to look at.
Shot screenshot_png(const std::string& name);

// Presses the modifiers (MOD_CONTROL, MOD_SHIFT, MOD_ALT, MOD_WIN as for RegisterHotKey), taps vk and
// releases in reverse order through SendInput, which a low-level keyboard hook sees like real keys.
// False when Windows took fewer events than were sent.
bool send_key_chord(WORD vk, UINT modifiers = 0);

bool post_message(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

// Sends the events in one SendInput call; false when Windows took fewer than were sent.
bool send_inputs(std::vector<INPUT> inputs);
// A key going down (or up) as a real keyboard sends it, with its scan code.
INPUT key_input(WORD vk, bool up);

// Empties the clipboard (waiting up to 2 s for another program to let go of it); false when it could not.
bool empty_clipboard();
// The clipboard's registered "PNG" image, decoded; none when there is none.
std::optional<RgbaBitmap> clipboard_png();
// clipboard_png once it holds an image, serving this thread's messages meanwhile.
std::optional<RgbaBitmap> wait_clipboard_png(DWORD timeout_ms = 5000);

// Serves this thread's messages while waiting; false when ready never held within timeout_ms.
bool wait_until(const std::function<bool()>& ready, DWORD timeout_ms);
void pump_for(DWORD ms);

bool on_wine();

// The window of that class when it exists and is visible, else null.
HWND visible_window(const std::wstring& class_name);

RECT virtual_screen();

// A mouse event at a screen pixel in SendInput's absolute coordinates (0 … 65535 over the virtual desktop).
INPUT mouse_input(POINT point, DWORD flags);
// The history entries in a history folder: ids with their image, whether or not the thumbnail is there yet.
std::set<std::string> history_entry_ids(const std::filesystem::path& history_dir);
// The single entry not in before, once its image and thumbnail are both written (at most 5 s); none after that.
std::optional<std::string> wait_new_history_entry(const std::filesystem::path& history_dir,
                                                  const std::set<std::string>& before);

// Sends one mouse event at a screen pixel and waits (at most 2 s) until the system reports the pointer there.
bool send_mouse(POINT point, DWORD flags = 0);
// A press at from, a move in four steps to to, a release there, with the pauses a hand leaves between them: what a
// drag with the mouse sends.
bool drag(POINT from, POINT to);

std::optional<RgbaBitmap> read_png_file(const std::filesystem::path& path);

}  // namespace e2e

/*
 * Tests start the program as a separate process and steer it with the functions here, which send
 * input, wait, and read back windows, files, clipboard and pixels. A run begins with TempDirs,
 * whose paths launch puts into the child's environment, and the Process it returns holds the
 * handle that wait_exit and terminate work on. Most waiting goes through wait_until, which keeps
 * serving the calling thread's messages, while find_window merely sleeps between looks. The
 * desktop, pointer, keyboard and clipboard are shared by the whole session, so tests that use them
 * must not run side by side. Failures come back as empty optionals, false, null or an error text.
 */
#include "harness.h"

#include <spng.h>

#include "images/png.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace e2e {
namespace fs = std::filesystem;

namespace {

constexpr DWORD POLL_MS = 20;

// GetModuleFileNameW cuts a path that is too long and returns the full buffer size, so a length
// equal to the size means "try again with twice the room": 260, 520, 1040 characters. A failed
// call returns 0 and ends as an empty path.
fs::path module_dir() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            buffer.resize(length);
            return fs::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The quoting that CommandLineToArgvW and the C runtime undo: backslashes are literal unless they precede
// a double quote, so those (and the ones before the closing quote) are doubled.
std::wstring quote_argument(const std::wstring& argument) {
    // An empty argument must still become a pair of quotes, or it would vanish from the command
    // line and shift the ones after it.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // The count of pending backslashes decides what is written once the next other character
        // is known. Before a quote, one backslash becomes three: two that stand for the backslash
        // and one that escapes the quote. Before an ordinary character the count stays as it is,
        // so C:\dir passes unchanged.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring variable_name(const std::wstring& entry) {
    // Entries such as "=C:=C:\dir" start with '='; their name runs to the second '='.
    return entry.substr(0, entry.find(L'=', 1));
}

// Variable names ignore case on Windows, so an inherited Path matches PATH. The ordinal comparison
// does not depend on the user's locale.
bool same_name(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The current environment with the given variables replaced, as a CREATE_UNICODE_ENVIRONMENT block.
std::wstring environment_block(const std::vector<std::pair<std::wstring, std::wstring>>& replaced) {
    std::vector<std::wstring> entries;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        // The strings lie one after the other, each with its own terminator, and an empty string
        // ends the list; hence the step of length plus one.
        for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) entries.emplace_back(entry);
        FreeEnvironmentStringsW(strings);
    }
    // Inherited entries go before the new ones are added. Otherwise the child could find two
    // values for one name and might take the old folder.
    std::erase_if(entries, [&](const std::wstring& entry) {
        return std::any_of(replaced.begin(), replaced.end(),
                           [&](const auto& pair) { return same_name(variable_name(entry), pair.first); });
    });
    for (const auto& [name, value] : replaced) entries.push_back(name + L"=" + value);
    // Windows expects the block sorted by name, ignoring case.
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        std::wstring name_a = variable_name(a), name_b = variable_name(b);
        return CompareStringOrdinal(name_a.c_str(), static_cast<int>(name_a.size()), name_b.c_str(),
                                    static_cast<int>(name_b.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const auto& entry : entries) {
        block += entry;
        block += L'\0';
    }
    // This extra zero, after the one that ends the last entry, marks the end of the block.
    block += L'\0';
    return block;
}

// The first call measures and the second fills. Both get an explicit length, so no terminator is
// counted into the result; a length of zero is an error for WideCharToMultiByte, which is why
// empty text returns early.
std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

// The last error belongs to the calling thread and later API calls may overwrite it, so build this
// text before doing further work.
std::string last_error_text(const char* call) {
    return std::string(call) + " failed with error " + std::to_string(GetLastError());
}

// ReleaseDC needs the window as well as the DC, so it does not fit the one-argument deleters given
// to Owned below.
struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ~ScreenDc() { ReleaseDC(nullptr, dc); }  // GetDC(nullptr): released, never deleted
};
using OwnedMemDc = Owned<HDC, DeleteDC>;           // CreateCompatibleDC
using OwnedBitmap = Owned<HBITMAP, DeleteObject>;  // CreateDIBSection

struct SpngContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

}  // namespace

TempDirs::TempDirs() {
    std::wstring temp_path(MAX_PATH + 1, L'\0');
    // The returned length leaves out the terminator, so resizing to it cuts off the unused rest of
    // the buffer.
    temp_path.resize(GetTempPathW(static_cast<DWORD>(temp_path.size()), temp_path.data()));
    // The process id keeps test binaries running at the same time apart; the number behind it
    // separates several TempDirs in one process, and skips folders left by an earlier process with
    // the same id.
    std::wstring stem = L"lw-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    // create_directory is false for a folder that exists, so the first free number is ours alone.
    for (unsigned number = 0;; ++number) {
        root = fs::path(temp_path) / (stem + std::to_wstring(number));
        // This overload throws on a real failure such as a missing parent folder, so the loop goes
        // on only past names already taken.
        if (fs::create_directory(root)) break;
    }
    appdata = root / L"Roaming";
    localappdata = root / L"Local";
    temp = root / L"Temp";
    for (const auto& dir : {appdata, localappdata, temp}) fs::create_directories(dir);
}

// Declare TempDirs before the Process that uses it: destruction runs in reverse, so the program
// has ended and released its files when the folders go. The error code keeps a file that is still
// locked from throwing out of the destructor; what cannot be removed stays behind.
TempDirs::~TempDirs() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The process held so far is ended first, since its handle is about to be replaced. The
        // check above keeps a self-assignment from killing its own process.
        terminate();
        process_ = std::move(other.process_);
        id_ = other.id_;
    }
    return *this;
}

Process::~Process() { terminate(); }

// A wait of zero milliseconds returns at once, and a timeout means the process handle is not
// signalled yet, so the process still runs. Without a handle, or when the wait fails, the answer
// is false.
bool Process::is_running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

// May be called repeatedly: once the process has ended, by itself or through an earlier call,
// nothing happens. A process ended here reports exit code 1.
void Process::terminate() {
    if (!is_running()) return;
    TerminateProcess(process_.get(), 1);
    // TerminateProcess only starts the end; waiting keeps the next test from meeting this process's mutex.
    WaitForSingleObject(process_.get(), 5000);
}

fs::path program_path() { return module_dir() / L"Lumiwren.exe"; }

fs::path build_dir() {
    fs::path start = module_dir();
    std::error_code ignored;
    for (fs::path dir = start; !dir.empty(); dir = dir.parent_path()) {
        if (fs::exists(dir / L"CMakeCache.txt", ignored)) return dir;
        if (dir == dir.parent_path()) break;
    }
    return start;
}

Launched launch(const std::vector<std::wstring>& args, const TempDirs& dirs) {
    fs::path program = program_path();
    std::error_code ignored;
    // Checked up front so that a program that was not built is reported with its path instead of a
    // bare error number.
    if (!fs::exists(program, ignored)) return {std::nullopt, "no program at " + narrow(program.wstring())};

    std::wstring command_line = quote_argument(program.wstring());
    for (const auto& argument : args) command_line += L" " + quote_argument(argument);
    // TMP is set along with TEMP because GetTempPathW looks at TMP first; replacing TEMP alone
    // would leave the child in the user's real folder.
    std::wstring environment = environment_block({{L"APPDATA", dirs.appdata.wstring()},
                                                  {L"LOCALAPPDATA", dirs.localappdata.wstring()},
                                                  {L"TEMP", dirs.temp.wstring()},
                                                  {L"TMP", dirs.temp.wstring()}});
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), dirs.root.c_str(), &startup, &info)) {
        return {std::nullopt, last_error_text("CreateProcessW")};
    }
    // Closing the thread handle does not stop the thread. The process handle passes to Process,
    // which from here on ends the program when it is destroyed.
    CloseHandle(info.hThread);
    return {Process(OwnedHandle(info.hProcess), info.dwProcessId), {}};
}

std::optional<DWORD> wait_exit(const Process& process, DWORD timeout_ms) {
    // The exit code is read only after the handle is signalled, because GetExitCodeProcess also
    // succeeds for a running process and then reports STILL_ACTIVE (259).
    if (WaitForSingleObject(process.handle(), timeout_ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process.handle(), &code)) return std::nullopt;
    return code;
}

// Looks at least once, even with a timeout of 0. The search covers the whole desktop, so a window
// of another process with the same class is found too.
HWND find_window(const std::wstring& class_name, const std::wstring& title, DWORD timeout_ms) {
    ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        HWND window = FindWindowW(class_name.c_str(), title.empty() ? nullptr : title.c_str());
        if (window || GetTickCount64() >= deadline) return window;
        Sleep(POLL_MS);
    }
}

SIZE client_size(HWND window) {
    RECT client{};
    // A client rectangle starts at 0, 0. If the call fails, the zeroed RECT makes the size 0 × 0.
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

// Binary mode keeps line ends and PNG bytes untouched. An empty file yields an empty string, which
// differs from nullopt, so callers that poll can tell it from a file not there yet.
std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return std::nullopt;
    return bytes;
}

Shot screenshot_png(const std::string& name) {
    // The origin is negative when a monitor stands left of or above the primary one, so it has to
    // be passed to BitBlt as the source position.
    int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0) return {{}, "no screen"};

    ScreenDc screen;
    OwnedMemDc memory{CreateCompatibleDC(screen.dc)};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: rows top to bottom
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row is a multiple of four bytes and needs no padding, which lets the copy below
    // treat the picture as one run of pixels.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    OwnedBitmap bitmap{CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)};
    if (!memory || !bitmap) return {{}, last_error_text("CreateDIBSection")};
    HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
    // Without CAPTUREBLT, layered windows (menus, tooltips) are missing from the grab.
    BOOL copied = BitBlt(memory.get(), 0, 0, width, height, screen.dc, left, top, SRCCOPY | CAPTUREBLT);
    // The bitmap is declared after the memory DC and therefore destroyed before it. GDI does not
    // delete a bitmap that is still selected, so the old one goes back in on the failure path as
    // well.
    SelectObject(memory.get(), previous);
    if (!copied) return {{}, last_error_text("BitBlt")};

    // The DIB holds BGRX; the fourth byte is undefined for a screen grab.
    size_t pixel_count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> rgba(pixel_count * 4);
    const auto* bgrx = static_cast<const uint8_t*>(bits);
    // Red and blue change places and alpha becomes opaque: the bytes 10, 20, 30, x turn into 30,
    // 20, 10, 255.
    for (size_t i = 0; i < pixel_count; ++i) {
        rgba[i * 4 + 0] = bgrx[i * 4 + 2];
        rgba[i * 4 + 1] = bgrx[i * 4 + 1];
        rgba[i * 4 + 2] = bgrx[i * 4 + 0];
        rgba[i * 4 + 3] = 255;
    }

    std::unique_ptr<spng_ctx, SpngContextDeleter> context{spng_ctx_new(SPNG_CTX_ENCODER)};
    if (!context) return {{}, "spng_ctx_new failed"};
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(context.get(), &header);
    // SPNG_FMT_PNG says the pixels already have the layout given in the header, and
    // SPNG_ENCODE_FINALIZE completes the PNG so the buffer can be fetched.
    if (int error = spng_encode_image(context.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
        return {{}, std::string("PNG encoding failed: ") + spng_strerror(error)};
    }
    size_t png_size = 0;
    int error = 0;
    // spng hands over a malloc'ed buffer.
    std::unique_ptr<void, decltype(&std::free)> png{spng_get_png_buffer(context.get(), &png_size, &error), &std::free};
    if (!png) return {{}, std::string("PNG encoding failed: ") + spng_strerror(error)};

    fs::path folder = build_dir() / L"e2e-shots";
    // A folder that cannot be created is not reported here; it shows up as a failed write below.
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    fs::path path = folder / fs::u8path(name + ".png");
    // A second shot of the same name replaces the first, so a test that probes in a loop can reuse
    // one name.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(png.get()), static_cast<std::streamsize>(png_size));
    if (!file) return {{}, "cannot write " + narrow(path.wstring())};
    return {path, {}};
}

bool send_inputs(std::vector<INPUT> inputs) {
    // Events sent in one call are not mixed with input from the user or other programs.
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// Does not set KEYEVENTF_EXTENDEDKEY, unlike send_key_chord, so use that one for arrows, Delete,
// Home and the like. This one allows a key to stay down across other steps.
INPUT key_input(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

bool empty_clipboard() {
    // Only one program at a time can have the clipboard open, so a refusal is usually brief and
    // worth retrying.
    if (!wait_until([] { return OpenClipboard(nullptr) != FALSE; }, 2000)) return false;
    const bool emptied = EmptyClipboard() != FALSE;
    CloseClipboard();
    return emptied;
}

std::optional<RgbaBitmap> clipboard_png() {
    const UINT format = RegisterClipboardFormatW(L"PNG");
    // Registering the same name gives the same id in every process, so this matches what the
    // program put there. A clipboard that is busy right now gives nullopt too, just like one
    // without an image; wait_clipboard_png covers that by asking again.
    if (!IsClipboardFormatAvailable(format) || !OpenClipboard(nullptr)) return std::nullopt;
    std::optional<RgbaBitmap> image;
    if (HANDLE data = GetClipboardData(format)) {
        if (const void* bytes = GlobalLock(data)) {
            // The handle stays the clipboard's property: it is locked and unlocked but not freed,
            // and it has to be decoded before CloseClipboard. GlobalSize may be somewhat larger
            // than the data stored.
            image = read_png({static_cast<const uint8_t*>(bytes), GlobalSize(data)});
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return image;
}

std::optional<RgbaBitmap> wait_clipboard_png(DWORD timeout_ms) {
    std::optional<RgbaBitmap> image;
    (void)wait_until([&] { return (image = clipboard_png()).has_value(); }, timeout_ms);
    return image;
}

bool send_key_chord(WORD vk, UINT modifiers) {
    // Keys that live in the extended block report KEYEVENTF_EXTENDEDKEY, as a real keyboard does.
    auto is_extended = [](WORD key) {
        switch (key) {
            case VK_INSERT:
            case VK_DELETE:
            case VK_HOME:
            case VK_END:
            case VK_PRIOR:
            case VK_NEXT:
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
            case VK_SNAPSHOT:
            case VK_LWIN:
            case VK_RWIN:
            case VK_APPS:
            case VK_DIVIDE:
            case VK_NUMLOCK:
            case VK_RCONTROL:
            case VK_RMENU: return true;
            default: return false;
        }
    };
    auto key = [&](WORD key_vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key_vk;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key_vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (is_extended(key_vk) ? KEYEVENTF_EXTENDEDKEY : 0);
        return input;
    };
    // The left-hand keys, which a keyboard reports and a low-level hook sees (not the side-less VK_SHIFT).
    constexpr std::array<std::pair<UINT, WORD>, 4> MODIFIER_KEYS{
        {{MOD_CONTROL, VK_LCONTROL}, {MOD_SHIFT, VK_LSHIFT}, {MOD_ALT, VK_LMENU}, {MOD_WIN, VK_LWIN}}};
    // For K with MOD_CONTROL and MOD_SHIFT this becomes six events: Ctrl down, Shift down, K down,
    // K up, Shift up, Ctrl up.
    std::vector<INPUT> inputs;
    for (const auto& [flag, modifier] : MODIFIER_KEYS)
        if (modifiers & flag) inputs.push_back(key(modifier, false));
    inputs.push_back(key(vk, false));
    inputs.push_back(key(vk, true));
    for (auto it = MODIFIER_KEYS.rbegin(); it != MODIFIER_KEYS.rend(); ++it)
        if (modifiers & it->first) inputs.push_back(key(it->second, true));
    UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    return sent == inputs.size();
}

// Returns as soon as the message is queued, not when it is handled, so wait for its effect
// afterwards.
bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return PostMessageW(window, message, wparam, lparam) != FALSE;
}

// The order in each round matters: messages first, then ready, then the deadline. So ready is
// asked at least once even with a timeout of 0, and once more after the last sleep. A slow ready,
// such as one that takes a screenshot, can overrun the timeout, since the clock is read only
// between calls.
bool wait_until(const std::function<bool()>& ready, DWORD timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (ready()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(2);
    }
}

void pump_for(DWORD ms) {
    (void)wait_until([] { return false; }, ms);
}

bool on_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and the one in Windows does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

HWND visible_window(const std::wstring& class_name) {
    // A hidden window counts as none, so tests can wait with this both for a window to show and
    // for it to go.
    HWND window = FindWindowW(class_name.c_str(), nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

RECT virtual_screen() {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Aiming at the pixel's middle lands on it whether the system scales by 65535 (Wine) or by 65536.
INPUT mouse_input(POINT point, DWORD flags) {
    const RECT screen = virtual_screen();
    const LONG width = screen.right - screen.left, height = screen.bottom - screen.top;
    INPUT input{};
    input.type = INPUT_MOUSE;
    // On a 1920 pixel wide desktop starting at 0, x = 100 gives 201 * 65535 / 3840 = 3430, and
    // scaling back gives 100.49, which rounds down to 100. Subtracting the left edge keeps the
    // value in range when that edge is negative.
    input.mi.dx = static_cast<LONG>((2LL * (point.x - screen.left) + 1) * 65535 / (2LL * width));
    input.mi.dy = static_cast<LONG>((2LL * (point.y - screen.top) + 1) * 65535 / (2LL * height));
    // Without MOUSEEVENTF_VIRTUALDESK the range would span the primary monitor alone. Since the
    // move flag is always set, a button event also carries the pointer to its point.
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    return input;
}

std::set<std::string> history_entry_ids(const std::filesystem::path& history_dir) {
    std::set<std::string> ids;
    std::error_code ignored;
    // A folder that does not exist yet gives the end iterator at once, and so an empty set.
    for (std::filesystem::directory_iterator it(history_dir, ignored), end; it != end; it.increment(ignored)) {
        const std::string name = it->path().filename().string();
        // Thumbnails end in .png as well and need their own test. 20250308-180000-000.png gives
        // the id 20250308-180000-000.
        if (name.ends_with(".png") && !name.ends_with(".thumb.png")) ids.insert(name.substr(0, name.size() - 4));
    }
    return ids;
}

std::optional<std::string> wait_new_history_entry(const std::filesystem::path& history_dir,
                                                  const std::set<std::string>& before) {
    // Take before ahead of the action that creates the entry, or the new one is already in it and
    // never found. If several are new and complete, the lowest id wins, because the set is sorted.
    std::optional<std::string> found;
    (void)wait_until(
        [&] {
            for (const std::string& id : history_entry_ids(history_dir)) {
                std::error_code ignored;
                if (!before.contains(id) && std::filesystem::exists(history_dir / (id + ".thumb.png"), ignored)) {
                    found = id;
                    return true;
                }
            }
            return false;
        },
        5000);
    return found;
}

bool send_mouse(POINT point, DWORD flags) {
    if (!send_inputs({mouse_input(point, flags)})) return false;
    POINT now{};
    // SendInput returns before the pointer has necessarily moved, hence the wait. A point outside
    // every monitor is never reached and ends in false after the two seconds.
    return wait_until([&] { return GetCursorPos(&now) && now.x == point.x && now.y == point.y; }, 2000);
}

bool drag(POINT from, POINT to) {
    if (!send_mouse(from)) return false;
    pump_for(50);
    if (!send_mouse(from, MOUSEEVENTF_LEFTDOWN)) return false;
    pump_for(50);
    for (int step = 1; step <= 4; ++step) {
        // Multiplying before dividing makes the last step land exactly on the target: from 0 to 10
        // the stops are 2, 5, 7 and 10.
        if (!send_mouse({from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4})) return false;
        pump_for(20);
    }
    if (!send_mouse(to, MOUSEEVENTF_LEFTUP)) return false;
    pump_for(100);
    return true;
}

std::optional<RgbaBitmap> read_png_file(const std::filesystem::path& path) {
    std::optional<std::string> bytes = read_file(path);
    if (!bytes) return std::nullopt;
    return read_png({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
}

}  // namespace e2e

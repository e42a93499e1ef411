#include "winsys/desktop.h"

#include <windows.h>
#include <shellapi.h>

#include "winsys/folders_model.h"

void shell_open(const std::filesystem::path& target) {
    (void)ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void open_folder(const std::filesystem::path& folder, const std::filesystem::path& fallback) {
    shell_open(folder_to_open(folder, fallback));
}

void reveal_in_explorer(const std::filesystem::path& file) {
    const std::wstring parameters = L"/select,\"" + file.native() + L"\"";
    (void)ShellExecuteW(nullptr, L"open", L"explorer.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

void force_foreground(void* window) {
    const auto hwnd = static_cast<HWND>(window);
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    if (GetForegroundWindow() == hwnd) return;

    // Windows grants SetForegroundWindow to the process that received the last input event; an empty mouse
    // input makes that us.
    INPUT input{};
    input.type = INPUT_MOUSE;
    (void)SendInput(1, &input, sizeof(input));
    if (SetForegroundWindow(hwnd) && GetForegroundWindow() == hwnd) return;

    // Still refused: share the input state of the foreground thread for the moment of the switch.
    const DWORD foreground_thread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    const DWORD own_thread = GetCurrentThreadId();
    const bool attached = foreground_thread != 0 && foreground_thread != own_thread &&
                          AttachThreadInput(own_thread, foreground_thread, TRUE);
    (void)BringWindowToTop(hwnd);
    (void)SetForegroundWindow(hwnd);
    if (attached) AttachThreadInput(own_thread, foreground_thread, FALSE);
}

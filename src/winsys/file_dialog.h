#pragma once
// What the native open, save and folder dialogs share: owners of the COM objects and texts they hand out, the
// start folder and the chosen path. Windows only.
#include <windows.h>
#include <shobjidl.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/system.h"

// One COM reference, released when dropped.
template <class T>
struct ComRef {
    T* ptr = nullptr;
    ComRef() = default;
    ComRef(ComRef&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (ptr) ptr->Release();
    }
    T* operator->() const { return ptr; }
    T** out() { return &ptr; }
};

// A text the shell allocated with CoTaskMemAlloc.
struct CoText {
    wchar_t* text = nullptr;
    CoText() = default;
    CoText(const CoText&) = delete;
    CoText& operator=(const CoText&) = delete;
    ~CoText() { CoTaskMemFree(text); }
};

// A folder that is gone cannot become a shell item; the dialog then picks its own. An empty path does nothing.
inline void set_dialog_folder(IFileDialog& dialog, const std::filesystem::path& folder) {
    if (folder.empty()) return;
    ComRef<IShellItem> item;
    if (FAILED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(item.out())))) return;
    (void)dialog.SetFolder(item.ptr);
}

// Shows the dialog modally; the chosen file-system path, or none when cancelled or the choice has no path.
inline std::optional<std::filesystem::path> show_file_dialog(IFileDialog& dialog, HWND owner) {
    if (FAILED(dialog.Show(owner))) return std::nullopt;  // cancelled: HRESULT_FROM_WIN32(ERROR_CANCELLED)
    ComRef<IShellItem> result;
    if (FAILED(dialog.GetResult(result.out()))) return std::nullopt;
    CoText path;
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path.text)) || !path.text) return std::nullopt;
    return std::filesystem::path(path.text);
}

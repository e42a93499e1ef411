/*
 * Shows the native file and folder choosers and turns the result into a filesystem path. Both
 * public dialogs take the same route: enter a COM apartment, create the dialog object, add their
 * options to its defaults, set the start folder and let show wait for the user. Small owner types
 * release COM objects and shell strings on each return path. Failed optional steps, such as the
 * title, are ignored, while a failed creation or result ends in none.
 */
#include "winsys/open_dialog.h"

#include <windows.h>
#include <shobjidl.h>

#include <utility>

#include "settings/system.h"
#include "winsys/com_apartment.h"

namespace {

template <class T>
struct ComRef {
    T* ptr = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (ptr) ptr->Release();
    }
    T* operator->() const { return ptr; }
    // Hands the raw slot to a creating call. The reference must still be empty, because a pointer
    // already in it would be overwritten without a Release.
    T** out() { return &ptr; }
};

struct CoText {
    wchar_t* text = nullptr;
    // CoTaskMemFree accepts null, so a GetDisplayName that stored nothing needs no check.
    ~CoText() { CoTaskMemFree(text); }
};

std::wstring wide_from_utf8(std::string_view utf8) { return path_from_utf8(utf8).wstring(); }

void set_start_folder(IFileOpenDialog& dialog, const std::optional<std::filesystem::path>& folder) {
    if (!folder || folder->empty()) return;
    ComRef<IShellItem> item;
    // A folder that is gone cannot become a shell item; the dialog then picks its own.
    if (FAILED(SHCreateItemFromParsingName(folder->c_str(), nullptr, IID_PPV_ARGS(item.out())))) return;
    (void)dialog.SetFolder(item.ptr);
}

std::optional<std::filesystem::path> show(IFileOpenDialog& dialog, void* owner) {
    if (FAILED(dialog.Show(static_cast<HWND>(owner)))) return std::nullopt;  // cancelled, too
    ComRef<IShellItem> result;
    if (FAILED(dialog.GetResult(result.out()))) return std::nullopt;
    CoText path;
    // SIGDN_FILESYSPATH fails for shell items that have no path in the file system.
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path.text)) || !path.text) return std::nullopt;
    return std::filesystem::path(path.text);
}

bool create(ComRef<IFileOpenDialog>& dialog) {
    return SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.out())));
}

}  // namespace

std::string open_filter_pattern(const std::vector<std::string>& extensions) {
    if (extensions.empty()) return "*.*";
    std::string pattern;
    for (const std::string& extension : extensions) {
        if (!pattern.empty()) pattern += ';';
        pattern += "*." + extension;
    }
    return pattern;
}

std::optional<std::filesystem::path> open_file_dialog(void* owner, std::string_view title, std::string_view filter_name,
                                                      const std::vector<std::string>& extensions,
                                                      const std::optional<std::filesystem::path>& start) {
    // Declared before the dialog and so destroyed after it: the COM object is released while the
    // apartment still exists.
    const ComApartment apartment;
    ComRef<IFileOpenDialog> dialog;
    if (!create(dialog)) return std::nullopt;
    // The filter holds bare pointers into name and pattern, so both are named locals that outlive
    // the call.
    const std::wstring name = wide_from_utf8(filter_name);
    const std::wstring pattern = wide_from_utf8(open_filter_pattern(extensions));
    const COMDLG_FILTERSPEC filter{name.c_str(), pattern.c_str()};
    (void)dialog->SetFileTypes(1, &filter);
    (void)dialog->SetTitle(wide_from_utf8(title).c_str());
    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(dialog->GetOptions(&options)))
        (void)dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST);
    set_start_folder(*dialog.ptr, start);
    return show(*dialog.ptr, owner);
}

std::optional<std::filesystem::path> pick_folder_dialog(void* owner,
                                                        const std::optional<std::filesystem::path>& start) {
    const ComApartment apartment;
    ComRef<IFileOpenDialog> dialog;
    if (!create(dialog)) return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    // Flags are added to the ones the dialog already has; setting them alone would drop its
    // defaults.
    if (SUCCEEDED(dialog->GetOptions(&options)))
        (void)dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    set_start_folder(*dialog.ptr, start);
    return show(*dialog.ptr, owner);
}

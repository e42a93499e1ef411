#include "winsys/save_dialog.h"

#include <windows.h>
#include <shobjidl.h>

#include <string>
#include <utility>
#include <vector>

#include "settings/system.h"
#include "winsys/com_apartment.h"
#include "winsys/folders.h"
#include "winsys/save_dialog_model.h"

namespace {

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

struct CoText {
    wchar_t* text = nullptr;
    ~CoText() { CoTaskMemFree(text); }
};

std::wstring wide_from_utf8(std::string_view utf8) { return path_from_utf8(utf8).wstring(); }

ComRef<IFileSaveDialog> create_dialog() {
    ComRef<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.out()))))
        dialog.ptr = nullptr;
    return dialog;
}

void set_start_folder(IFileSaveDialog& dialog, const std::filesystem::path& folder) {
    if (folder.empty()) return;
    ComRef<IShellItem> item;
    // A folder that does not exist (yet) cannot become a shell item; the dialog then picks its own.
    if (FAILED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(item.out())))) return;
    (void)dialog.SetFolder(item.ptr);
}

}  // namespace

std::optional<std::filesystem::path> save_dialog(std::string_view name,
                                                 const std::optional<std::filesystem::path>& start_folder) {
    const ComApartment apartment;
    ComRef<IFileSaveDialog> dialog = create_dialog();
    if (!dialog.ptr) return std::nullopt;

    // The texts must outlive SetFileTypes' use of them, which ends with the call (the dialog copies them).
    std::vector<std::wstring> names, patterns;
    std::vector<COMDLG_FILTERSPEC> file_types;
    for (const SaveFilter& filter : SAVE_FILTERS) {
        names.push_back(wide_from_utf8(filter.name));
        patterns.push_back(wide_from_utf8(filter_pattern(filter)));
    }
    for (size_t i = 0; i < SAVE_FILTERS.size(); ++i) file_types.push_back({names[i].c_str(), patterns[i].c_str()});
    (void)dialog->SetFileTypes(static_cast<UINT>(file_types.size()), file_types.data());

    (void)dialog->SetTitle(wide_from_utf8(save_dialog_title()).c_str());
    (void)dialog->SetFileName(wide_from_utf8(proposed_file_name(name)).c_str());
    // No SetDefaultExtension: with it the dialog would append the selected filter's extension, and the format
    // must follow the name alone.
    set_start_folder(*dialog.ptr, dialog_start_folder(start_folder, default_picture_dir()));

    if (FAILED(dialog->Show(nullptr))) return std::nullopt;  // cancelled: HRESULT_FROM_WIN32(ERROR_CANCELLED)
    ComRef<IShellItem> result;
    if (FAILED(dialog->GetResult(result.out()))) return std::nullopt;
    CoText path;
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path.text)) || !path.text) return std::nullopt;
    return with_default_extension(std::filesystem::path(path.text));
}

bool can_create_save_dialog() {
    const ComApartment apartment;
    return create_dialog().ptr != nullptr;
}

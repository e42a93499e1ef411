#include "winsys/open_dialog.h"

#include <utility>

#include "base/system.h"
#include "winsys/com_apartment.h"
#include "winsys/file_dialog.h"
#include "winsys/wide_text.h"

namespace {

void set_start_folder(IFileOpenDialog& dialog, const std::optional<std::filesystem::path>& folder) {
    if (folder) set_dialog_folder(dialog, *folder);
}

std::optional<std::filesystem::path> show(IFileOpenDialog& dialog, void* owner) {
    return show_file_dialog(dialog, static_cast<HWND>(owner));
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

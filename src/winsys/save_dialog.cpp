#include "winsys/save_dialog.h"

#include <string>
#include <utility>
#include <vector>

#include "base/system.h"
#include "winsys/com_apartment.h"
#include "winsys/file_dialog.h"
#include "winsys/folders.h"
#include "winsys/save_dialog_model.h"
#include "winsys/save_dialog_setup.h"
#include "winsys/wide_text.h"

namespace {

ComRef<IFileSaveDialog> create_dialog() {
    ComRef<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.out()))))
        dialog.ptr = nullptr;
    return dialog;
}

}  // namespace

void configure_save_dialog(IFileSaveDialog& dialog, std::string_view name,
                           const std::optional<std::filesystem::path>& start_folder) {
    // The texts must outlive SetFileTypes' use of them, which ends with the call (the dialog copies them).
    std::vector<std::wstring> names, patterns;
    std::vector<COMDLG_FILTERSPEC> file_types;
    for (const SaveFilter& filter : SAVE_FILTERS) {
        names.push_back(wide_from_utf8(filter.name));
        patterns.push_back(wide_from_utf8(filter_pattern(filter)));
    }
    for (size_t i = 0; i < SAVE_FILTERS.size(); ++i) file_types.push_back({names[i].c_str(), patterns[i].c_str()});
    (void)dialog.SetFileTypes(static_cast<UINT>(file_types.size()), file_types.data());

    (void)dialog.SetTitle(wide_from_utf8(save_dialog_title()).c_str());
    (void)dialog.SetFileName(wide_from_utf8(proposed_file_name(name)).c_str());
    // With a default extension set before it is shown, the dialog appends the extension of the file type chosen
    // in it to a name typed without one (and asks about overwriting under that full name). A dialog that does not
    // is made up for by saved_path with the type it reports.
    (void)dialog.SetDefaultExtension(wide_from_utf8(SAVE_FILTERS[0].extensions[0]).c_str());
    set_dialog_folder(dialog, dialog_start_folder(start_folder, default_picture_dir()));
}

std::filesystem::path saved_path(IFileSaveDialog& dialog, std::filesystem::path chosen) {
    UINT type = 1;  // one-based
    if (FAILED(dialog.GetFileTypeIndex(&type)) || type == 0) type = 1;
    return with_default_extension(std::move(chosen), type - 1);
}

std::optional<std::filesystem::path> save_dialog(std::string_view name,
                                                 const std::optional<std::filesystem::path>& start_folder) {
    const ComApartment apartment;
    ComRef<IFileSaveDialog> dialog = create_dialog();
    if (!dialog.ptr) return std::nullopt;
    configure_save_dialog(*dialog.ptr, name, start_folder);
    const std::optional<std::filesystem::path> chosen = show_file_dialog(*dialog.ptr, nullptr);
    if (!chosen) return std::nullopt;
    return saved_path(*dialog.ptr, *chosen);
}

bool can_create_save_dialog() {
    const ComApartment apartment;
    return create_dialog().ptr != nullptr;
}

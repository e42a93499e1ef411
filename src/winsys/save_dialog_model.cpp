#include "winsys/save_dialog_model.h"

#include "settings/ui_lang.h"

std::string filter_pattern(const SaveFilter& filter) {
    std::string pattern;
    for (std::string_view extension : filter.extensions) {
        if (extension.empty()) continue;
        if (!pattern.empty()) pattern += ';';
        pattern += "*.";
        pattern += extension;
    }
    return pattern;
}

std::string_view save_dialog_title() { return tr("Screenshot speichern", "Save screenshot"); }

std::string proposed_file_name(std::string_view name) { return std::string(name) + ".png"; }

std::filesystem::path dialog_start_folder(const std::optional<std::filesystem::path>& given,
                                          const std::filesystem::path& pictures) {
    return given ? *given : pictures;
}

std::filesystem::path with_default_extension(std::filesystem::path chosen, size_t filter_index) {
    // path::has_extension follows the same rule: the last dot of the last component, unless it is the first
    // character (".png" has none, "Bericht." has an empty one, which counts as present).
    if (chosen.has_extension()) return chosen;
    const SaveFilter& filter = filter_index < SAVE_FILTERS.size() ? SAVE_FILTERS[filter_index] : SAVE_FILTERS[0];
    chosen += ".";
    chosen += std::string(filter.extensions[0]);
    return chosen;
}

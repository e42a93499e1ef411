#include "app/ui/language_menu.h"

#include <imgui.h>

#include <string>

#include "base/ui_lang.h"

void language_menu(App& app, AppContext& ctx) {
    // One reading for all three highlights, so a click does not move the highlight within the frame.
    const std::optional<Lang> current = app.settings.lang;
    for (const LanguageRow& row : LANGUAGE_ROWS) {
        const std::string text(tr(row.german, row.english));
        // A Selectable in a submenu closes the whole menu chain on click.
        if (ImGui::Selectable(text.c_str(), current == row.lang))
            choose_language(app, row, row.lang ? 0 : windows_ui_language(ctx));
    }
}

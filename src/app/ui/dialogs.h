#pragma once
// The About and error dialogs, and the contents the window driver runs for the three dialogs.
#include <string>
#include <string_view>

#include "app/app.h"

inline constexpr std::string_view VERSION_TEXT = "Version 1.3.2";

enum class DialogKind : uint8_t { About, Error };
// Whether this frame closes the dialog: OK always; Escape both; Enter only the error dialog.
bool dialog_closes(DialogKind kind, bool ok_clicked, bool enter_pressed, bool escape_pressed);

std::string_view about_tagline();
std::string_view error_title();

void error_modal_content(App& app, AppContext& ctx, const std::string& message, bool& close);
void about_modal_content(App& app, AppContext& ctx, bool& close);
void settings_modal_content(App& app, AppContext& ctx, bool& close);

// Stand-ins for editor commands defined on other branches, so the interface's own rules link and test before the
// branches are joined. Removed when they join.
#include "app/app.h"

void start_capture(App&, AppContext&, TrayCommand) {}
void open_image_dialog(App&, AppContext&) {}
void paste_image_as_item(App&, AppContext&) {}
void paste_as_new_screenshot(App&, AppContext&) {}
void bake_items(App&, AppContext&, std::optional<uint64_t>) {}
void copy_to_clipboard(App&, AppContext&) {}
void save_image_as(App&, AppContext&) {}
void hide_to_tray(App& app, AppContext&) { app.window_visible = false; }
void end_text_edit(App& app) { app.editing.reset(); }
void save_current_item(App&, AppContext&) {}
bool wait_for_entry_writes(App&, std::chrono::milliseconds) { return true; }
void open_history_item(App&, AppContext&, const HistoryId&) {}

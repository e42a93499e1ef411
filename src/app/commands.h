#pragma once
// The editor's commands over the open document: pasting and opening, cropping and baking in, copying, deleting,
// saving as, and choosing a tool.
#include <cstdint>
#include <optional>

#include "app/app_context.h"
#include "app/editor_types.h"

struct App;

// paste_open.cpp
void paste_image_as_item(App& app, AppContext& ctx);
void paste_as_new_screenshot(App& app, AppContext& ctx);
void open_image_dialog(App& app, AppContext& ctx);
// crop_bake.cpp
void crop_to_selection(App& app, AppContext& ctx);
void grow_canvas_to_images(App& app, AppContext& ctx);
void bake_items(App& app, AppContext& ctx, std::optional<uint64_t> only_id);
// edit_commands.cpp
void copy_to_clipboard(App& app, AppContext& ctx);
void delete_item(App& app, AppContext& ctx, uint64_t id);
// save_as.cpp
void save_image_as(App& app, AppContext& ctx);
// tools.cpp
void choose_tool(App& app, Tool tool);

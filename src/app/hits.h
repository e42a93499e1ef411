#pragma once
// The canvas's pointer questions over the open document (annotation/hit_test.h over its items, text boxes
// measured with the annotation font). None of them changes the App.
#include <optional>

#include "annotation/hit_test.h"
#include "app/app.h"

// None without an open document.
std::optional<uint64_t> hit_test_items(const App& app, Point p, float tolerance);
// The selected item's first handle within radius; none without a document or a selected item that exists.
std::optional<HandleHit> hit_item_handle(const App& app, Point p, float radius);
// earlier when set; else a Callout tip within 1.6 × handle_size, looked for only with Tool::Select and
// Tool::Callout and an open document.
std::optional<HandleHit> hit_callout_tip(std::optional<HandleHit> earlier, const App& app, Point p, float handle_size);
bool is_callout(std::optional<uint64_t> hit, const App& app);

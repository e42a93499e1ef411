#pragma once
// The editor's undo and redo: snapshots of the open document's items and canvas.
#include <cstddef>

#include "app/app_context.h"

struct App;

void push_undo(App& app);
void undo_redo(App& app, AppContext& ctx, bool undo);
// The pixels the undo and redo stacks together keep alive besides the open image (each bitmap counted once).
inline constexpr size_t UNDO_BITMAP_BUDGET_BYTES = size_t{512} << 20;
size_t undo_bitmap_bytes(const App& app);
// Drops the oldest steps until the stacks' bitmaps fit the budget; the newest undo step always stays.
void trim_undo_to_budget(App& app, size_t budget_bytes = UNDO_BITMAP_BUDGET_BYTES);

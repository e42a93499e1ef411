#pragma once
// The editor's undo and redo: snapshots of the open document's items and canvas.
#include "app/app_context.h"

struct App;

void push_undo(App& app);
void undo_redo(App& app, AppContext& ctx, bool undo);

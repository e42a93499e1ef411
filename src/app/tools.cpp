#include "app/tools.h"

#include "app/app.h"
#include "app/documents.h"

const ToolEntry& tool_entry(Tool tool) {
    for (const ToolEntry& entry : TOOL_ENTRIES)
        if (entry.tool == tool) return entry;
    return TOOL_ENTRIES[0];
}

void choose_tool(App& app, Tool tool) {
    end_text_edit(app);
    app.tool = tool;
    if (tool == Tool::Crop && app.document) {
        app.crop_frame = whole_image_frame(app);
        app.selected.reset();
        return;
    }
    app.crop_frame.reset();
    if (tool != Tool::Select) app.selected.reset();
}

// The one operation that changes the tool, for the palette and the tool letters alike.
#include "app/app.h"
#include "app/commands.h"
#include "app/documents.h"

void choose_tool(App& app, Tool tool) {
    end_text_edit(app);
    app.tool = tool;
    if (tool == Tool::Crop && app.document) {
        app.crop_frame = FRect{0.0f, 0.0f, static_cast<float>(app.document->image->width),
                               static_cast<float>(app.document->image->height)};
        app.selected.reset();
        return;
    }
    app.crop_frame.reset();
    if (tool != Tool::Select) app.selected.reset();
}

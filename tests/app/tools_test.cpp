/*
 * Checks what choose_tool does besides switching the tool: it ends text editing, sets or clears
 * the crop frame and drops the selection unless the tool is Select. The table runs each case on a
 * new App, with and without a document.
 */
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/documents.h"
#include "docs_fixture.h"

namespace {

using Tools = DocsTest;

TEST_F(Tools, ChooseToolSetsFrameAndSelection) {
    struct Case {
        const char* name;
        bool document;
        Tool tool;
        std::optional<FRect> frame;
        bool keeps_selection;
    };
    const Case cases[] = {
        {"Select keeps the selection", true, Tool::Select, std::nullopt, true},
        {"another tool deselects", true, Tool::Pen, std::nullopt, false},
        {"Crop frames the whole image", true, Tool::Crop, FRect{0, 0, 40, 30}, false},
        {"Crop without a document has no frame", false, Tool::Crop, std::nullopt, false},
        {"Select without a document", false, Tool::Select, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App fresh;
        if (c.document) {
            // A blank text item that is being edited, so ending the edit has something to remove.
            Item typed = text_item("");
            open_document(fresh, ctx, std::nullopt, "T", shared_pattern(40, 30), {typed});
            fresh.editing = typed.id;
        }
        // Selection and frame start out filled, so an empty value afterwards must come from
        // choose_tool.
        fresh.selected = 7;
        fresh.crop_frame = FRect{1, 2, 3, 4};
        choose_tool(fresh, c.tool);
        EXPECT_EQ(fresh.tool, c.tool);
        EXPECT_EQ(fresh.crop_frame, c.frame);
        EXPECT_EQ(fresh.selected.has_value(), c.keeps_selection);
        EXPECT_FALSE(fresh.editing);
        if (c.document) {
            EXPECT_TRUE(fresh.document->items.empty());  // typing ended: the blank text went
        }
    }
}

TEST_F(Tools, ChoosingCropAgainResetsTheFrame) {
    open(40, 30);
    choose_tool(app, Tool::Crop);
    app.crop_frame = FRect{5, 5, 10, 10};
    // Choosing the active tool is not a no-op: the adjusted frame goes back to the full 40 x 30
    // image.
    choose_tool(app, Tool::Crop);
    EXPECT_EQ(app.crop_frame, (FRect{0, 0, 40, 30}));
}

}  // namespace

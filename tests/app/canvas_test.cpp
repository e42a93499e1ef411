/*
 * Runs the canvas on headless ImGui frames and checks what synthetic input does to the app, its
 * document and the draw lists. One fixture calls canvas_ui alone in a window as large as the
 * display; the other runs the whole app frame, so that shortcuts and panels take part too. Input
 * is state: a test sets the pointer, buttons, characters or key presses, runs a frame, and what it
 * set in ImGuiIO mostly stays set for the frames after. A gesture is therefore a series of frames,
 * one for each change of position or button. Image positions are turned into screen positions
 * through view_transform.
 */
#include "app/canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/canvas_crop.h"
#include "app/canvas_previews.h"
#include "app/canvas_view.h"
#include "app/paint_item.h"
#include "app/ui/options_bar.h"
#include "app/shortcuts.h"
#include "app_fixture.h"
#include "canvas_fixture.h"

namespace {

// canvas_ui in a window filling the display, on headless ImGui frames with synthetic pointer input.
struct CanvasFrames : ::testing::Test {
    // Declared first, so the ImGui context is constructed before the other members and destroyed
    // after them.
    ImGuiHeadless imgui;
    FakeSystem sys;
    // Built from sys, which therefore has to be declared above it.
    AppContext ctx = fake_context(sys);
    std::unique_ptr<App> app = app_with_image(800, 600);
    ImVec2 display{1000, 800};
    // Borrowed from ImGui, not owned. It holds the geometry of the latest frame(), so read it
    // before the next one overwrites it.
    ImDrawList* last_list = nullptr;

    // Runs one complete ImGui frame around canvas_ui. The input callback has to run before
    // NewFrame, which turns the raw IO values into clicks, drags and hovering. The window padding
    // must be pushed before Begin, which reads it, and with no padding the canvas starts at (0, 0)
    // and gets the full display size.
    void frame(const std::function<void(ImGuiIO&)>& input = {}) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = display;
        if (input) input(io);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(display);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("##main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
        canvas_ui(*app, ctx);
        // Has to be fetched between Begin and End, while "##main" is the current window.
        last_list = ImGui::GetWindowDrawList();
        ImGui::End();
        ImGui::Render();
        // One wheel movement counts for one frame. Pointer position, buttons and modifier keys are
        // left as they are, so a test that sets a key has to release it itself.
        io.MouseWheel = 0;
    }
    // With the default button of -1 only the pointer moves and `down` is ignored, so a button
    // pressed earlier stays held. That is how a drag is built from several calls.
    void mouse(ImVec2 at, int button = -1, bool down = false) {
        frame([&](ImGuiIO& io) {
            io.MousePos = at;
            if (button >= 0) io.MouseDown[button] = down;
        });
    }
    // Press, move past the drag threshold in two steps, release.
    void drag(ImVec2 from, ImVec2 to, int button = 0) {
        // A frame with the pointer in place comes before the press, so that the canvas is already
        // hovered when the button goes down. From (100, 100) to (200, 150) the steps in between
        // are (150, 125) and then the end point itself, where the button is released.
        mouse(from);
        mouse(from, button, true);
        mouse(ImVec2((from.x + to.x) / 2, (from.y + to.y) / 2));
        mouse(to);
        mouse(to, button, false);
        mouse(to);
    }
    // Press and release happen at the same point, so no movement can turn the click into a drag.
    // The last frame runs with the button up again.
    void click(ImVec2 at) {
        mouse(at);
        mouse(at, 0, true);
        mouse(at, 0, false);
        mouse(at);
    }
    // Looks the document up on each call, because tests replace `app`. A reference kept from
    // before such a replacement would dangle.
    std::vector<Item>& items() { return app->document->items; }
};

// The image is tall, so it is fitted by its width alone: (1000 − 48) / 400 = 2.38, capped at 1. At
// zoom 1 its 2000 rows overflow the 800 points of the canvas, which leaves something to scroll
// while the fit is on.
TEST_F(CanvasFrames, FitSetsOnlyTheZoomSoATallImageStaysScrolled) {
    app = app_with_image(400, 2000);
    app->fit_request = true;
    frame();
    EXPECT_FLOAT_EQ(app->zoom, 1.0f);
    EXPECT_EQ(app->canvas_rect, (FRect{0, 0, 1000, 800}));
    frame([](ImGuiIO& io) {
        io.MousePos = ImVec2(500, 400);
        io.MouseWheel = -2;
    });
    EXPECT_FLOAT_EQ(app->pan[1], 2 * WHEEL_SCROLL_POINTS);
    // The fit is still requested in these frames, so it is applied again; it must not reset the
    // pan.
    frame();
    frame();
    EXPECT_FLOAT_EQ(app->pan[1], 2 * WHEEL_SCROLL_POINTS);
    EXPECT_TRUE(app->fit_request);
    // The window grows: the fit follows; a shorter view only clamps the pan.
    display = ImVec2(300, 800);
    frame();
    EXPECT_FLOAT_EQ(app->zoom, (300.0f - 48) / 400);
}

// Zooming by hand has to switch the fit off, or the next frame would put the fitted zoom back.
TEST_F(CanvasFrames, CtrlWheelZoomsAboutThePointerAndEndsTheFit) {
    app->fit_request = true;
    frame();
    const float fitted = app->zoom;
    frame([](ImGuiIO& io) {
        io.MousePos = ImVec2(500, 400);
        io.KeyCtrl = true;
        io.MouseWheel = 1;
    });
    // Nothing in frame() releases the key, so it would still count as held in the frame below.
    ImGui::GetIO().KeyCtrl = false;
    EXPECT_FLOAT_EQ(app->zoom, fitted * WHEEL_ZOOM_STEP);
    EXPECT_FALSE(app->fit_request);
    // A fit still in force would shrink the 800 × 600 image to (500 − 48) / 800 = 0.565 here, so
    // an unchanged zoom shows that it has ended.
    display = ImVec2(500, 400);
    frame();
    EXPECT_FLOAT_EQ(app->zoom, fitted * WHEEL_ZOOM_STEP);
}

TEST_F(CanvasFrames, TheWheelOutsideTheCanvasDoesNothing) {
    // The image is higher than the canvas, so a pan of 0 means that the wheel was ignored and not
    // that there was nothing to scroll.
    app = app_with_image(400, 2000);
    display = ImVec2(1000, 800);
    frame([](ImGuiIO& io) {
        io.MousePos = ImVec2(-10, -10);
        io.MouseWheel = -2;
    });
    EXPECT_FLOAT_EQ(app->pan[1], 0.0f);
}

TEST_F(CanvasFrames, ThePrimaryButtonDrawsTheMiddlePansAndTheRightDoesNothing) {
    app->tool = Tool::Rect;
    // The view is at zoom 1 here, so a point 100 to the right of and below the origin is image
    // pixel (100, 100), and the expected box can be read straight from the drag.
    const ImVec2 origin = view_transform(*app).origin;
    drag(ImVec2(origin.x + 100, origin.y + 100), ImVec2(origin.x + 200, origin.y + 150));
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(std::get<Rect>(items()[0].kind).rect, (Box{100, 100, 200, 150}));
    EXPECT_TRUE(app->drag.is_idle());
    // ImGui numbers the buttons 0 for left, 1 for right and 2 for middle. The Rect tool is still
    // chosen, so a right drag taken for a left one would add a second item.
    drag(ImVec2(origin.x + 300, origin.y + 300), ImVec2(origin.x + 400, origin.y + 400), 1);
    EXPECT_EQ(items().size(), 1u);
    EXPECT_TRUE(app->drag.is_idle());
    // The middle button pans a scrollable image.
    app = app_with_image(3000, 3000);
    // The image follows the pointer, so the pan grows against the movement: 100 to the left and 50
    // up give a pan of (100, 50).
    drag(ImVec2(500, 500), ImVec2(400, 450), 2);
    EXPECT_TRUE(app->document->items.empty());
    EXPECT_FLOAT_EQ(app->pan[0], 100.0f);
    EXPECT_FLOAT_EQ(app->pan[1], 50.0f);
}

TEST_F(CanvasFrames, AReleaseAfterADragIsNoClick) {
    app->tool = Tool::Pen;
    // Put into the document directly, so that the click at (150, 150) has an item to hit without a
    // drag having come first.
    items().push_back(new_item(Rect{{100, 100, 200, 200}, false}, {}, 2));
    const ImVec2 o = view_transform(*app).origin;
    click(ImVec2(o.x + 150, o.y + 150));
    EXPECT_EQ(app->selected, items()[0].id);
    // The click selects although the pen is the current tool, and it leaves no stroke behind.
    EXPECT_EQ(items().size(), 1u);
    // A pen stroke that ends on empty canvas: no click, so the selection stays.
    drag(ImVec2(o.x + 150, o.y + 150), ImVec2(o.x + 500, o.y + 500));
    EXPECT_EQ(items().size(), 2u);
    // The finished stroke is the selected item. A release also treated as a click would hit test
    // at (500, 500), where the rectangle is not.
    EXPECT_EQ(app->selected, items()[1].id);
}

TEST_F(CanvasFrames, TheCursorIsSetOnlyOverTheCanvas) {
    app->tool = Tool::Rect;
    mouse(ImVec2(500, 400));
    EXPECT_EQ(ctx.cursor, ShellCursor::Crosshair);
    app->space_held = true;
    mouse(ImVec2(500, 400));
    EXPECT_EQ(ctx.cursor, ShellCursor::OpenHand);
    // Space is still held, so the pointer's position alone decides here. The hand from the frame
    // before must also be gone, since frame() itself does not reset the cursor.
    mouse(ImVec2(-50, 400));
    EXPECT_EQ(ctx.cursor, std::nullopt);
}

TEST_F(CanvasFrames, ACanvasOfNoAreaIsSkipped) {
    display = ImVec2(0, 0);
    frame();
    EXPECT_EQ(ctx.cursor, std::nullopt);
}

TEST_F(CanvasFrames, OnlyTilesThatTouchTheCanvasAreDrawn) {
    app = app_with_image(1000, 9000);
    auto tile = [&](float x0, float y0, float x1, float y1) {
        ImageTile t;
        // Each tile gets a texture of its own, so the texture ids in the draw commands tell which
        // tiles were drawn.
        t.texture = ctx.upload_texture("tile", *grey_image(1, 1));
        t.rect = FRect{x0, y0, x1, y1};
        app->document->tiles.push_back(std::move(t));
    };
    tile(0, 0, 1000, 4096);
    tile(0, 4096, 1000, 8192);
    tile(0, 8192, 1000, 9000);
    // At zoom 1 the 800 points of canvas reach across the border at row 4096, so the first two
    // tiles both show, while the third starts far below at row 8192.
    app->pan = {0, 3500};  // rows 3500 to 4300 of the image show
    frame();
    std::set<ImTextureID> drawn;
    // ImGui can leave commands without elements in the buffer. They draw nothing, so they must not
    // count as a drawn tile.
    for (const ImDrawCmd& cmd : last_list->CmdBuffer)
        if (cmd.ElemCount > 0) drawn.insert(cmd.TextureId);
    EXPECT_TRUE(drawn.contains(app->document->tiles[0].texture.get()));
    EXPECT_TRUE(drawn.contains(app->document->tiles[1].texture.get()));
    EXPECT_FALSE(drawn.contains(app->document->tiles[2].texture.get()));
}

TEST_F(CanvasFrames, EscapeEndsTypingKeepsTheTextAndIsUsedUp) {
    app->tool = Tool::Text;
    const ImVec2 o = view_transform(*app).origin;
    click(ImVec2(o.x + 100, o.y + 100));
    ASSERT_EQ(items().size(), 1u);
    const uint64_t id = items()[0].id;
    ASSERT_EQ(app->editing, id);
    mouse(ImVec2(o.x + 100, o.y + 100));
    // One character per frame, as if typed one after the other.
    for (const char* c : {"H", "i"}) frame([&](ImGuiIO& io) { io.AddInputCharactersUTF8(c); });
    frame();
    EXPECT_EQ(std::get<Text>(items()[0].kind).text, "Hi");
    // The frame sees Escape both as ImGui's key and as the shell's key press.
    ctx.input.key_presses = {0x1B};
    // ImGui finds Escape by looking up KeyMap for an index into KeysDown, so both have to be set
    // for it to see the key.
    frame([](ImGuiIO& io) {
        io.KeyMap[ImGuiKey_Escape] = 0x1B;
        io.KeysDown[0x1B] = true;
    });
    ImGui::GetIO().KeysDown[0x1B] = false;
    EXPECT_EQ(app->editing, std::nullopt);
    EXPECT_EQ(std::get<Text>(items()[0].kind).text, "Hi");
    EXPECT_EQ(app->selected, id);
    // frame() does not empty this list, so canvas_ui has taken the key press out. Code that
    // handles shortcuts after the canvas then finds no Escape to act on.
    EXPECT_TRUE(ctx.input.key_presses.empty());
}

TEST_F(CanvasFrames, OnlyItemsThatReachIntoTheViewAreDrawn) {
    app = app_with_image(400, 4000);  // at zoom 1 the canvas shows image rows 0 to 800
    // Each item has a colour of its own, so the colours of the drawn vertices show which items
    // were painted.
    const Color far_below{1, 2, 3, 255}, stroke_reaches_in{4, 5, 6, 255}, inside{7, 8, 9, 255};
    const Color tail_reaches_in{10, 11, 12, 255};
    items().push_back(new_item(Rect{{50, 900, 150, 1000}, false}, far_below, 4));
    // The box starts at row 812, below the view, but half of the 30 wide stroke lies outside it
    // and reaches up to row 797. Culling by the bare box would lose that edge.
    items().push_back(new_item(Rect{{50, 812, 150, 900}, false}, stroke_reaches_in, 30));
    items().push_back(new_item(Ellipse{{50, 700, 150, 750}}, inside, 4));
    // Only the point at row 790 is inside the view; the other one is at row 1200. The test for
    // visibility has to take in the tail as well as the body.
    items().push_back(new_item(Callout{{200, 1200}, {200, 790}, "a", 20}, tail_reaches_in, 0));
    frame();
    std::set<ImU32> colours;
    for (const ImDrawVert& v : last_list->VtxBuffer) colours.insert(v.col);
    auto drawn = [&](Color c) { return colours.contains(IM_COL32(c.r, c.g, c.b, c.a)); };
    EXPECT_FALSE(drawn(far_below));
    EXPECT_TRUE(drawn(stroke_reaches_in));
    EXPECT_TRUE(drawn(inside));
    EXPECT_TRUE(drawn(tail_reaches_in));
}

TEST_F(CanvasFrames, AMovedOrResizedBlurShowsItsLastPictureAlongAndIsMadeAgainOnceLetGo) {
    items().push_back(new_item(Blur{{100, 100, 300, 200}, 6}, {}, 0));
    frame();  // made at once: the tests' detached jobs run where they are started
    const uint64_t id = items()[0].id;
    const ImTextureID first = app->document->previews.at(id).texture.get();
    std::vector<std::function<void()>> held;
    // From here on jobs are kept instead of run, so the test decides when a picture is finished
    // and can count how many were asked for.
    ctx.host.start_detached = [&held](std::function<void()> job) { held.push_back(std::move(job)); };
    app->tool = Tool::Select;
    // Paints the blur again at each call, so the quad reflects the item as it is now. std::get
    // throws if the first shape is anything but a textured quad.
    auto quad = [&] {
        std::vector<Shape> shapes;
        paint_item(*app, canvas_view(*app), items()[0], shapes);
        return std::get<shape::TexturedQuad>(shapes.at(0));
    };
    const ImVec2 o = view_transform(*app).origin;
    // Moved by its inside: 50 right, 30 down, over several frames.
    mouse(ImVec2(o.x + 200, o.y + 150));
    mouse(ImVec2(o.x + 200, o.y + 150), 0, true);
    // Five steps of (10, 6) add up to the move of (50, 30).
    for (int step = 1; step <= 5; ++step) mouse(ImVec2(o.x + 200 + 10 * step, o.y + 150 + 6 * step));
    EXPECT_EQ(std::get<Blur>(items()[0].kind).rect, (Box{150, 130, 350, 230}));
    // No new picture is asked for while the drag lasts. The old texture is drawn at the item's new
    // place instead.
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(quad().texture, first);
    EXPECT_NEAR(quad().min.x, o.x + 150, 1e-3);
    EXPECT_NEAR(quad().max.y, o.y + 230, 1e-3);
    // Let go: one new picture, made off the frame; the last one is shown until it is there.
    mouse(ImVec2(o.x + 250, o.y + 180), 0, false);
    mouse(ImVec2(o.x + 350, o.y + 230));
    ASSERT_EQ(held.size(), 1u);
    mouse(ImVec2(o.x + 350, o.y + 230));
    EXPECT_EQ(quad().texture, first);
    // std::exchange empties `held` before the job runs, so the later size checks count just the
    // jobs that were started afterwards.
    std::exchange(held, {})[0]();
    // The preview entry is read after one more frame has run, not straight after the job.
    mouse(ImVec2(o.x + 350, o.y + 230));
    const ImTextureID moved = app->document->previews.at(id).texture.get();
    EXPECT_NE(moved, first);
    EXPECT_EQ(app->document->previews.at(id).rect, (FRect{150, 130, 350, 230}));
    // Resized by its bottom-right handle to 250 × 150.
    mouse(ImVec2(o.x + 350, o.y + 230), 0, true);
    for (int step = 1; step <= 5; ++step) mouse(ImVec2(o.x + 350 + 10 * step, o.y + 230 + 10 * step));
    EXPECT_EQ(std::get<Blur>(items()[0].kind).rect, (Box{150, 130, 400, 280}));
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(quad().texture, moved);
    EXPECT_NEAR(quad().max.x, o.x + 400, 1e-3);
    mouse(ImVec2(o.x + 400, o.y + 280), 0, false);
    frame();
    ASSERT_EQ(held.size(), 1u);
    std::exchange(held, {})[0]();
    frame();
    EXPECT_TRUE(held.empty());
    const PreviewEntry& entry = app->document->previews.at(id);
    EXPECT_NE(entry.texture.get(), first);
    // The fingerprint matches the item as it now stands, and no further job was started in the
    // last frame.
    EXPECT_EQ(entry.fingerprint, preview_fingerprint(items()[0]));
    EXPECT_EQ(entry.rect, (FRect{150, 130, 400, 280}));
    EXPECT_NEAR(quad().min.x, o.x + 150, 1e-3);
    EXPECT_NEAR(quad().max.y, o.y + 280, 1e-3);
}

}  // namespace

namespace {

// The canvas inside the whole App frame, where the shortcuts run after it.
class CanvasInApp : public AppTest {
protected:
    // Works like the mouse() of the other fixture, but each call runs a frame of the whole app.
    void mouse(ImVec2 at, int button = -1, bool down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        if (button >= 0) io.MouseDown[button] = down;
        frame();
    }
    // Uses the view as the latest frame laid it out. Run a frame after opening a document before
    // asking for a position, and ask again if the layout may have changed.
    ImVec2 screen(Point p) const { return view_transform(*app).to_screen(p); }
};

TEST_F(CanvasInApp, EscapeThatEndsTypingDoesNotAlsoClearTheSelection) {
    open_image(800, 600);
    frame();
    app->tool = Tool::Text;
    const ImVec2 at = screen({100, 100});
    mouse(at);
    mouse(at, 0, true);
    mouse(at, 0, false);
    ASSERT_TRUE(app->editing);
    const uint64_t id = *app->editing;
    mouse(at);
    ImGui::GetIO().AddInputCharactersUTF8("Hi");
    frame();
    frame();
    // The test gives just the shell's key press here and sets no ImGui key. The canvas must
    // consume it, because the shortcuts run later in the same frame and would clear the selection
    // with it.
    ctx.input.key_presses = {0x1B};
    frame();
    EXPECT_EQ(app->editing, std::nullopt);
    EXPECT_EQ(app->selected, id);
    ASSERT_EQ(app->document->items.size(), 1u);
    EXPECT_EQ(std::get<Text>(app->document->items[0].kind).text, "Hi");
    // The next Escape reaches the shortcuts, which clear the selection.
    ctx.input.key_presses = {0x1B};
    frame();
    EXPECT_EQ(app->selected, std::nullopt);
}

// Escape while the button is still held: a new shape is dropped; a move keeps where it got to, as at a release.
// Either way the held button starts nothing more.
TEST_F(CanvasInApp, EscapeWhileTheButtonIsHeldEndsTheDragAsTheToolSays) {
    struct Case {
        const char* name;
        Tool tool;
        // Counts the box that each case starts with, so 1 means that the shape being drawn was
        // dropped.
        size_t items_after;
        // A dropped shape leaves nothing to undo, while a move that is kept is one undo step.
        size_t undo_after;
        Box box_after;  // of the one item when it stays
    };
    const Box box{100, 100, 200, 200};
    const Case cases[] = {
        {"box being drawn", Tool::Rect, 1, 0, box},
        {"arrow being drawn", Tool::Arrow, 1, 0, box},
        {"pen stroke", Tool::Pen, 1, 0, box},
        {"move", Tool::Select, 1, 1, Box{200, 200, 300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own document, so a moved box or an undo step cannot carry over into
        // the next one.
        open_document(*app, ctx, std::nullopt, "image", solid_image(800, 600),
                      {new_item(Rect{box}, Color{255, 0, 0, 255}, 2)});
        app->selected.reset();
        app->tool = c.tool;
        frame();
        // Drawing tools start on empty canvas; the move starts on the box.
        const Point from = c.tool == Tool::Select ? Point{150, 150} : Point{400, 300};
        mouse(screen(from));
        mouse(screen(from), 0, true);
        mouse(screen({from.x + 50, from.y + 50}));
        mouse(screen({from.x + 100, from.y + 100}));
        ASSERT_FALSE(app->drag.is_idle());
        // The button was pressed above and not released, so Escape arrives in the middle of the
        // drag.
        ctx.input.key_presses = {vk::ESCAPE};
        frame();
        EXPECT_TRUE(app->drag.is_idle());
        // The pointer goes on by another 50 with the button still down. The move case expects the
        // box at 200 and not 250, so movement after Escape must not count.
        mouse(screen({from.x + 150, from.y + 150}));
        mouse(screen({from.x + 150, from.y + 150}), 0, false);
        frame();
        ASSERT_EQ(app->document->items.size(), c.items_after);
        EXPECT_EQ(std::get<Rect>(app->document->items[0].kind).rect, c.box_after);
        EXPECT_EQ(app->undo_stack.size(), c.undo_after);
        EXPECT_TRUE(app->drag.is_idle());
    }
}

// A click elsewhere while typing ends the edit; the text stays selected (the press already took the focus from
// the text field, so the release must not select by hit test).
TEST_F(CanvasInApp, AClickWhileTypingEndsTheEditAndKeepsTheSelection) {
    open_document(*app, ctx, std::nullopt, "image", solid_image(800, 600),
                  {new_item(Text{{100, 100}, "Hi", 28, false}, Color{0, 0, 0, 255}, 0)});
    const uint64_t id = app->document->items[0].id;
    app->tool = Tool::Select;
    frame();
    frame();  // the panels settle their heights over the first frames
    const ImVec2 on_text = screen({110, 110});
    // Two clicks on the same spot, which open the text for editing with the Select tool.
    mouse(on_text);
    mouse(on_text, 0, true);
    mouse(on_text, 0, false);
    mouse(on_text, 0, true);
    mouse(on_text, 0, false);
    ASSERT_EQ(app->editing, id);
    frame();
    ImGui::GetIO().AddInputCharactersUTF8("!");
    frame();
    // Inside the image but far away from the text, so a hit test at the release would find nothing
    // and clear the selection.
    const ImVec2 empty = screen({600, 450});
    mouse(empty);
    mouse(empty, 0, true);
    mouse(empty, 0, false);
    frame();
    // Only the length is checked, "Hi" plus one character, so the test does not depend on where
    // the caret stood.
    EXPECT_EQ(std::get<Text>(app->document->items[0].kind).text.size(), 3u) << "the typed character stays";
    EXPECT_EQ(app->editing, std::nullopt);
    EXPECT_EQ(app->selected, id);
}

TEST_F(CanvasInApp, ADoubleClickWithTheCropToolCrops) {
    open_image(800, 600);
    frame();
    app->tool = Tool::Crop;
    // Set directly instead of drawn. It is 300 − 100 = 200 wide and 200 − 100 = 100 high, the size
    // expected of the image after the crop.
    app->crop_frame = FRect{100, 100, 300, 200};
    const ImVec2 at = screen({150, 150});
    mouse(at);
    mouse(at, 0, true);
    mouse(at, 0, false);
    mouse(at, 0, true);
    mouse(at, 0, false);
    EXPECT_EQ(app->document->image->width, 200u);
    EXPECT_EQ(app->document->image->height, 100u);
}

}  // namespace

namespace {

TEST_F(CanvasInApp, BlursThatShowNothingNeitherHideALaterTextNorKeepTheWindowBusy) {
    open_image(200, 150);  // a small screenshot with wide margins around it
    frame();
    app->tool = Tool::Blur;
    for (int i = 0; i < 3; ++i) {
        // The three boxes lie at x −90 to −20, left of the image, and are stacked 40 apart. They
        // cover no pixel of the image, so there is nothing for them to blur.
        const ImVec2 from = screen({-90, 10.0f + 40 * i}), to = screen({-20, 40.0f + 40 * i});
        mouse(from);
        mouse(from, 0, true);
        mouse(ImVec2((from.x + to.x) / 2, (from.y + to.y) / 2));
        mouse(to);
        mouse(to, 0, false);
    }
    ASSERT_EQ(app->document->items.size(), 3u);
    app->tool = Tool::Text;
    const ImVec2 at = screen({40, 40});
    mouse(at);
    mouse(at, 0, true);
    mouse(at, 0, false);
    ASSERT_TRUE(app->editing);
    const uint64_t text_id = *app->editing;
    mouse(at);
    ImGui::GetIO().AddInputCharactersUTF8("Hi");
    frame();
    ctx.input.key_presses = {0x1B};
    frame();
    ASSERT_EQ(app->editing, std::nullopt);
    frame();
    const auto entry = app->document->previews.find(text_id);
    ASSERT_NE(entry, app->document->previews.end());
    std::set<ImTextureID> drawn;
    const ImDrawData* data = ImGui::GetDrawData();
    // Searches the draw lists of all windows, since the canvas is one part of the app's frame.
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (const ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer) drawn.insert(cmd.TextureId);
    EXPECT_TRUE(drawn.contains(entry->second.texture.get()));
    // Only the text may have a preview. The blurs are still items of the document, but have no
    // entry.
    for (const Item& item : app->document->items)
        EXPECT_EQ(app->document->previews.contains(item.id), item.id == text_id);
    // Past the autosave's quiet second, after which nothing changes: no frame is asked for.
    ctx.input.time_s += 5.0;
    // Two frames for work that falls due after the jump in time, before the requests are counted.
    frame();
    frame();
    const size_t asked = sys.repaints.size();
    for (int i = 0; i < 5; ++i) frame();
    // Reports the delay of each unexpected request, which says more about its cause than the
    // differing count below.
    for (size_t i = asked; i < sys.repaints.size(); ++i) ADD_FAILURE() << sys.repaints[i].count();
    EXPECT_EQ(sys.repaints.size(), asked);
}

}  // namespace

namespace {

TEST_F(CanvasInApp, TheCropLabelsGiveTheSizeTheCropMakes) {
    open_image(400, 300);
    frame();
    ctx.input.key_presses = {'C'};
    frame();
    ASSERT_EQ(app->tool, Tool::Crop);
    // A new frame drawn from the margin left of the image into it: the part outside is no pixel of the crop.
    const ImVec2 from = screen({-60.4f, 20});
    const ImVec2 to = screen({300, 250});
    mouse(from);
    mouse(from, 0, true);
    mouse(ImVec2((from.x + to.x) / 2, (from.y + to.y) / 2), 0, true);
    mouse(to, 0, true);
    mouse(to, 0, false);
    ASSERT_TRUE(app->crop_frame);
    ASSERT_LT(app->crop_frame->min_x, -1.0f) << "the frame starts outside the image";
    // Both labels have to be read before the crop is applied, which replaces the image and its
    // size.
    const std::string bar_label = crop_size_label(*app);
    const std::string canvas_label = crop_overlay(*app->crop_frame, view_transform(*app), 400, 300).label;
    ctx.input.key_presses = {0x0D};
    frame();
    const std::string made =
        std::to_string(app->document->image->width) + " \xC3\x97 " + std::to_string(app->document->image->height);
    // A crop that did nothing would leave the width at 400, so this rules out comparing the labels
    // with the uncropped image.
    EXPECT_NE(app->document->image->width, 400u);
    EXPECT_EQ(canvas_label, made);
    EXPECT_EQ(bar_label, made + " px");
}

}  // namespace

namespace {

TEST_F(CanvasInApp, AReopenedTextGoesOnWhereItEnds) {
    open_image(800, 600);
    frame();
    ctx.input.key_presses = {'T'};
    frame();
    const ImVec2 at = screen({100, 100});
    mouse(at);
    mouse(at, 0, true);
    mouse(at, 0, false);
    ASSERT_TRUE(app->editing);
    mouse(at);
    ImGui::GetIO().AddInputCharactersUTF8("Hello");
    frame();
    frame();
    ctx.input.key_presses = {0x1B};
    frame();
    ASSERT_FALSE(app->editing);
    // A second text typed elsewhere: ImGui's editor memory now belongs to it.
    const ImVec2 other = screen({400, 400});
    mouse(other);
    mouse(other, 0, true);
    mouse(other, 0, false);
    mouse(other);
    ImGui::GetIO().AddInputCharactersUTF8("Other");
    frame();
    frame();
    ctx.input.key_presses = {0x1B};
    frame();
    ASSERT_FALSE(app->editing);
    // A click with the text tool on the first text opens it again; what is typed then follows its end.
    mouse(at);
    mouse(at, 0, true);
    mouse(at, 0, false);
    ASSERT_TRUE(app->editing);
    mouse(at);
    // Gives the reopened text field a frame before the character arrives.
    frame();
    ImGui::GetIO().AddInputCharactersUTF8("!");
    frame();
    frame();
    // Still two items: the click reopened the first text and did not start a third. "Hello!" then
    // shows that the caret stood at its end, not at its start.
    ASSERT_EQ(app->document->items.size(), 2u);
    EXPECT_EQ(std::get<Text>(app->document->items[0].kind).text, "Hello!");
}

}  // namespace

#pragma once
// An App with an open image and a canvas rectangle, for the canvas's steps without a window.
#include <gtest/gtest.h>

#include <memory>

#include "app/app.h"
#include "app/canvas_pointer.h"
#include "app/canvas_view.h"

inline SharedBitmap grey_image(uint32_t width, uint32_t height, uint8_t grey = 200) {
    auto image = std::make_shared<RgbaBitmap>();
    image->width = width;
    image->height = height;
    image->pixels.assign(size_t{width} * height * 4, grey);
    for (size_t i = 3; i < image->pixels.size(); i += 4) image->pixels[i] = 255;
    return image;
}

// A document of width × height at zoom 1 in a canvas of the given size at (0, 0); 1 pixel per point.
inline std::unique_ptr<App> app_with_image(uint32_t width, uint32_t height, float canvas_w = 1000.0f,
                                           float canvas_h = 800.0f) {
    PIXELS_PER_POINT = 1.0f;
    auto app = std::make_unique<App>();
    Document doc;
    doc.title = "test";
    doc.image = grey_image(width, height);
    app->document = std::move(doc);
    app->canvas_rect = FRect{0.0f, 0.0f, canvas_w, canvas_h};
    app->zoom = 1.0f;
    app->fit_request = false;
    return app;
}

// Screen point of an image point at the App's view.
inline ImVec2 screen_of(const App& app, Point p) { return view_transform(app).to_screen(p); }

// A press at from, one drag update to each of the points, then the release.
struct DragSteps {
    App& app;
    AppContext& ctx;
    bool shift = false;

    // The frame a drag starts in, without its first update.
    void press(Point from, ImVec2 delta = {}) {
        PointerFacts f;
        f.hovered = true;
        f.drag_started = true;
        f.press_origin = screen_of(app, from);
        f.pointer = f.press_origin;
        f.delta = delta;
        f.shift = shift;
        canvas_pointer(app, ctx, f);
    }
    void move(Point to, ImVec2 delta = {}) {
        PointerFacts f;
        f.hovered = true;
        f.dragged = true;
        f.pointer = screen_of(app, to);
        f.delta = delta;
        f.shift = shift;
        canvas_pointer(app, ctx, f);
    }
    void release() {
        PointerFacts f;
        f.hovered = true;
        f.drag_stopped = true;
        f.shift = shift;
        canvas_pointer(app, ctx, f);
    }
    void click(Point at, bool double_click = false) {
        PointerFacts f;
        f.hovered = true;
        f.clicked = true;
        f.double_clicked = double_click;
        f.pointer = screen_of(app, at);
        canvas_pointer(app, ctx, f);
    }
    void drag(Point from, std::initializer_list<Point> path) {
        press(from);
        for (Point p : path) move(p);
        release();
    }
};

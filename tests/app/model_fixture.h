#pragma once
// Small documents for the model tests of the editor: solid images and an App holding one open document built
// directly (not through open_document), so each test sees only the part it drives.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/documents.h"

inline SharedBitmap solid_bitmap(uint32_t width, uint32_t height, Color c) {
    auto image = std::make_shared<RgbaBitmap>();
    image->width = width;
    image->height = height;
    image->pixels.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < image->pixels.size(); i += 4) {
        image->pixels[i] = c.r;
        image->pixels[i + 1] = c.g;
        image->pixels[i + 2] = c.b;
        image->pixels[i + 3] = c.a;
    }
    return image;
}

inline Document& put_document(App& app, SharedBitmap image, std::optional<HistoryId> id = std::nullopt,
                              std::vector<Item> items = {}) {
    Document doc;
    doc.title = "test";
    doc.image = std::move(image);
    doc.history_id = std::move(id);
    doc.items = std::move(items);
    app.document = std::move(doc);
    return *app.document;
}

inline Item test_item(Kind kind, Color color = {255, 0, 0, 255}, float width = 4.0f) {
    return new_item(std::move(kind), color, width);
}

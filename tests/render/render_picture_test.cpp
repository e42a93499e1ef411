// One document holding every kind of item, rendered and compared with a reviewed picture.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include "support/temp_folder.h"
#include "images/png.h"
#include "history/stored_images.h"
#include "render/font.h"
#include "render/render_items.h"

namespace {

// Both folders are fixed by the build: the golden pictures are read from the first, and a
// rendering that does not match is written to the second.
const std::filesystem::path DATA_DIR = LW_RENDER_DATA_DIR;
const std::filesystem::path ACTUAL_DIR = LW_RENDER_ACTUAL_DIR;

// A light 400 × 270 background with a dark block and a checkerboard, so blur and blending have something to
// show; `shrink` makes it as a thumbnail would be (1 or 2).
RgbaBitmap background(uint32_t shrink) {
    const uint32_t w = 400 / shrink, h = 270 / shrink;
    RgbaBitmap image{w, h, std::vector<uint8_t>(size_t{w} * h * 4)};
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = image.pixels.data() + (size_t{y} * w + x) * 4;
            // Patterns are worked out in full-size coordinates, so the shrunken image shows the
            // same scene: the block from 250 to 330 fills columns 125 to 164 when shrink is 2.
            const uint32_t dx = x * shrink, dy = y * shrink;
            const bool block = dx >= 250 && dx < 330 && dy >= 20 && dy < 90;
            // Cells are 8 full-size pixels wide; the parity of the cell's column plus its row
            // decides between dark and light.
            const bool checker = dx >= 20 && dx < 120 && dy >= 190 && dy < 250 && ((dx / 8 + dy / 8) % 2 == 0);
            const uint8_t v = block || checker ? 40 : 236;
            p[0] = v;
            p[1] = v;
            p[2] = static_cast<uint8_t>(block ? 120 : v);
            p[3] = 255;
        }
    }
    return image;
}

// 8 × 8 picture: four coloured quadrants.
SharedBitmap quadrants() {
    auto picture = std::make_shared<RgbaBitmap>(RgbaBitmap{8, 8, std::vector<uint8_t>(8 * 8 * 4)});
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            uint8_t* p = picture->pixels.data() + (size_t{y} * 8 + x) * 4;
            // The comparisons count as 0 or 1, so the quadrants are numbered 0 and 1 across the
            // top and 2 and 3 below: (5, 2) is in quadrant 1, green.
            const int quadrant = (y >= 4) * 2 + (x >= 4);
            const uint8_t colours[4][4] = {
                {230, 60, 50, 255}, {40, 170, 70, 255}, {40, 90, 220, 255}, {250, 200, 40, 255}};
            std::copy(colours[quadrant], colours[quadrant] + 4, p);
        }
    }
    return picture;
}

std::vector<Item> every_kind(const std::string& picture_id) {
    auto item = [](Kind kind, Color color, float width) { return Item{std::move(kind), color, width, 0}; };
    Pen wave;
    // Points run from x = 20 to 200 in steps of 3, swinging 14 above and below y = 40.
    for (int i = 0; i <= 60; ++i) {
        const float x = 20.0f + 3.0f * static_cast<float>(i);
        wave.points.push_back({x, 40.0f + 14.0f * std::sin(static_cast<float>(i) * 0.35f)});
    }
    Pen loop{{}, true};
    // t reaches 8, past a full turn of about 6.3, so the figure of eight begins again, shifted by
    // the 3t drift. The translucent marker therefore both crosses and partly retraces itself.
    for (int i = 0; i <= 80; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        loop.points.push_back({285.0f + 40.0f * std::cos(t) + 3.0f * t, 108.0f + 25.0f * std::sin(2.0f * t)});
    }
    // List order is drawing order, so moving an entry can change the picture wherever items
    // overlap. The last image has its crop corners reversed, and its crop from 2 to 6 takes in
    // part of all four quadrants.
    return {
        item(Blur{Box{60, 180, 150, 260}, 5}, {0, 0, 0, 0}, 0),
        item(std::move(wave), {220, 40, 40, 255}, 5),
        item(Pen{{{215, 40}}, false}, {20, 20, 20, 255}, 12),   // a dot
        item(Pen{{{235, 40}}, true}, {20, 120, 220, 255}, 12),  // a marker square
        item(std::move(loop), {255, 220, 0, 160}, 18),          // translucent marker crossing itself
        item(Arrow{{30, 100}, {200, 150}}, {40, 120, 220, 255}, 6),
        item(Rect{Box{350, 20, 390, 80}, false}, {0, 150, 80, 255}, 4),
        item(Rect{Box{340, 100, 390, 150}, true}, {150, 60, 200, 255}, 3),
        item(Ellipse{Box{200, 170, 290, 240}}, {230, 120, 0, 255}, 3),
        item(Cover{Box{300, 180.4f, 340.6f, 210}}, {30, 30, 30, 255}, 0),
        item(Text{{20, 60}, "Boxed Text", 18, true}, {200, 30, 30, 255}, 0),
        item(Text{{150, 60}, "plain, two\nlines AV", 16, false}, {20, 20, 120, 255}, 0),
        item(Callout{{160, 200}, {120, 250}, "Callout", 16}, {255, 235, 59, 255}, 0),
        item(Image{Box{350, 190, 390, 230}, picture_id, Box{0, 0, 8, 8}}, {0, 0, 0, 0}, 0),
        item(Image{Box{300, 220, 330, 250}, picture_id, Box{6, 6, 2, 2}}, {0, 0, 0, 0}, 0),
    };
}

// A file that does not decode gives an empty bitmap, whose zero size then fails the size check in
// expect_like_golden.
RgbaBitmap read_png_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return read_png(bytes).value_or(RgbaBitmap{});
}

struct Difference {
    uint64_t far_pixels = 0;  // some channel off by more than FAR
    double mean = 0.0;        // mean absolute channel difference
};

constexpr int FAR = 24;

// Both images must have the same size and at least one pixel, since b is indexed by a's length and
// the mean is divided by it. A pixel off by 30, 0, 0 and 10 adds one far pixel, judged by its
// worst channel, and 40 to the total.
Difference compare(const RgbaBitmap& a, const RgbaBitmap& b) {
    Difference d;
    uint64_t total = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            const int diff = std::abs(int{a.pixels[i + c]} - int{b.pixels[i + c]});
            worst = std::max(worst, diff);
            total += static_cast<uint64_t>(diff);
        }
        d.far_pixels += worst > FAR;
    }
    d.mean = static_cast<double>(total) / static_cast<double>(a.pixels.size());
    return d;
}

void expect_like_golden(const RgbaBitmap& actual, const std::string& name) {
    const RgbaBitmap golden = read_png_file(DATA_DIR / (name + ".png"));
    bool same = golden.width == actual.width && golden.height == actual.height;
    if (same) {
        // Anti-aliased edges may differ a little between builds; a missing, moved or recoloured shape may not.
        const Difference d = compare(actual, golden);
        // The two limits catch different faults: the count finds strong local changes, the mean a
        // slight shift spread over the picture. Sixty pixels wrong by the full 255 in every
        // channel would raise the full-size mean by only about 0.14.
        EXPECT_LE(d.far_pixels, 60u) << name;
        EXPECT_LT(d.mean, 0.25) << name;
        same = d.far_pixels <= 60 && d.mean < 0.25;
    } else {
        ADD_FAILURE() << name << ": golden missing or of another size";
    }
    // The expectations above do not stop the test, so a mismatch still reaches this point and
    // leaves the rendered picture to look at.
    if (!same) {
        const std::filesystem::path out = ACTUAL_DIR / (name + ".actual.png");
        EXPECT_TRUE(write_png(out, actual).ok());
        std::cerr << "actual picture written to " << out.string() << "\n";
    }
}

TEST(RenderPicture, EveryKindOfItem) {
    // The goldens contain text, so without a font the comparison would fail for a reason unrelated
    // to the renderer.
    if (!annot_font()) GTEST_SKIP() << "no test font (set LW_TEST_FONT)";
    const TempFolder store;
    const std::string id = store_image(store.path, quadrants());
    // One list serves both sizes: its coordinates are full-size pixels, and the scale passed to
    // render_items fits them to the background.
    const std::vector<Item> items = every_kind(id);
    expect_like_golden(render_items(background(1), items, 1.0f), "every_kind");
    // The thumbnail path: the same items onto a half-size image.
    expect_like_golden(render_items(background(2), items, 0.5f), "every_kind_half");
}

}  // namespace

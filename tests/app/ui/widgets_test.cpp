#include "app/ui/widgets.h"

#include <gtest/gtest.h>

#include "app/fonts.h"
#include "base/utf.h"
#include "ui_fixture.h"

TEST(Widgets, FillTemplate) {
    EXPECT_EQ(fill_template("{} ({})", {"New screenshot", "Print Screen"}), "New screenshot (Print Screen)");
    EXPECT_EQ(fill_template("{} × {} px", {"1920", "1080"}), "1920 × 1080 px");
    // A placeholder without an argument stays in the text as it is.
    EXPECT_EQ(fill_template("{} and {}", {"one"}), "one and {}");
}

TEST(Widgets, FirstCodePoint) {
    EXPECT_EQ(first_code_point("A"), U'A');
    EXPECT_EQ(first_code_point("\u00FCber"), U'\u00FC');
    EXPECT_EQ(first_code_point("\uE700"), U'\uE700');
    EXPECT_EQ(first_code_point("\U0001F600"), U'\U0001F600');
    EXPECT_EQ(first_code_point(""), 0u);
    EXPECT_EQ(first_code_point("\xE2\x80"), 0u);  // cut short
}

TEST(Widgets, IconSubstituteIsReadableNeverABox) {
    const auto all = [](char32_t) { return true; };
    const auto ascii = [](char32_t c) { return c < 0x80; };
    struct Case {
        char32_t icon;
        std::string_view label;
        bool full_font;
        std::string expected;
    } cases[] = {
        {0xE7A7, "", true, "\u21B6"},                             // undo
        {0xE7A7, "", false, "<"},      {0xE74D, "", false, "x"},  // delete
        {0xE713, "", true, "\u2699"},                             // settings
        {0xE712, "", false, "..."},                               // more
        {0xF000, "Crop", false, "C"},                             // unknown icon: the label's first letter
        {0xF000, "", false, "\u00B7"},                            // nothing at all: a dot, never "?"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.icon));
        if (c.full_font) EXPECT_EQ(icon_substitute(c.icon, c.label, all), c.expected);
        else EXPECT_EQ(icon_substitute(c.icon, c.label, ascii), c.expected);
    }
}

TEST(Widgets, EllipsizeCutsAtCharacterBoundaries) {
    // One unit per code point, the ellipsis included.
    const auto measure = [](std::string_view s) {
        float n = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts code
        // points. "Größe" measures 5 although it is 7 bytes long.
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return n;
    };
    // The ellipsis takes part of the width: at 6, "Screenshot" keeps five letters and the
    // ellipsis. "Größe" at 3 must lose the whole ö, not one of its two bytes. At 0.5 not even the
    // ellipsis fits, and it is returned all the same.
    struct Case {
        std::string_view text;
        float width;
        std::string expected;
    } cases[] = {
        {"Screenshot", 10, "Screenshot"}, {"Screenshot", 6, "Scree\u2026"}, {"Größe", 4, "Grö\u2026"},
        {"Größe", 3, "Gr\u2026"},         {"abc", 0.5f, "\u2026"},
    };
    for (const Case& c : cases) EXPECT_EQ(ellipsize(c.text, c.width, measure), c.expected) << c.text;
}

TEST(Widgets, IconLabelRuns) {
    const RichLabel glyph = icon_label("\uE722", "", WHITE);
    // An empty label adds no second run, so a button with an icon alone is not widened by the gap
    // of 7 that stands before a label.
    ASSERT_EQ(glyph.runs.size(), 1u);
    EXPECT_EQ(glyph.runs[0].family, FontFamily::Icons);
    EXPECT_EQ(glyph.runs[0].size_pt, 15);
    EXPECT_EQ(glyph.runs[0].leading_pt, 0);

    const RichLabel both = icon_label("\uE722", "Screenshot", TEXT_COLOR);
    ASSERT_EQ(both.runs.size(), 2u);
    EXPECT_EQ(both.runs[1].text, "Screenshot");
    EXPECT_EQ(both.runs[1].family, FontFamily::Proportional);
    EXPECT_EQ(both.runs[1].size_pt, 14);
    EXPECT_EQ(both.runs[1].leading_pt, 7);
    EXPECT_EQ(both.runs[1].color, TEXT_COLOR);
    EXPECT_EQ(heading_text("Settings").runs[0].size_pt, 17);
}

TEST(WidgetFrames, SeparatorTakesNinePointsPlusSpacing) {
    UiHeadless ui;
    {
        ImVec2 first, second;
        // Declared outside the lambda with the two positions, because the expectations are checked
        // after the frame has ended.
        Row row;
        ui.frame([&] {
            row = begin_row(ImVec2(10, 10), pt(30), 6);
            first = row_place(row, ImVec2(20, 10));
            add_separator(row);
            second = row_place(row, ImVec2(20, 10));
        });
        // The line is 1 pt wide with 4 pt on either side, and the row's spacing of 6 is added both
        // before and after it. In the vertical direction an item 10 high is centred in the 30 pt
        // row, rounded to a whole pixel.
        EXPECT_FLOAT_EQ(second.x - (first.x + 20), 6 + pt(4) + pt(1) + pt(4) + 6);
        EXPECT_FLOAT_EQ(first.y, 10 + std::round((pt(30) - 10) / 2));
    }
}

TEST(WidgetFrames, RightToLeftRowPlacesFromTheRightEdge) {
    UiHeadless ui;
    ui.frame([&] {
        // With the last argument true, x is the row's right edge and items are placed leftwards.
        // The first one starts at 500 - 32 = 468, the second at 468 - 53 = 415, and the row's
        // width is 500 - 415 = 85.
        Row row = begin_row(ImVec2(500, 0), 30, 6, true);
        const ImVec2 a = row_place(row, ImVec2(32, 30));
        add_separator(row);
        const ImVec2 b = row_place(row, ImVec2(32, 30));
        EXPECT_FLOAT_EQ(a.x, 468);
        EXPECT_FLOAT_EQ(b.x, 468 - 6 - 9 - 6 - 32);
        EXPECT_FLOAT_EQ(row_width(row), 32 + 6 + 9 + 6 + 32);
    });
}

TEST(WidgetFrames, GlyphAndTextShareACentreLine) {
    UiHeadless ui;
    ImGuiIO& io = ImGui::GetIO();
    ImFont* font = io.Fonts->Fonts[0];
    ui.frame([&] {
        std::vector<DrawnRun> runs(2);
        for (int i = 0; i < 2; ++i) {
            runs[i].font = font;
            // The sizes of an icon run and a label run differ, so aligning the tops of the two
            // runs would leave their middles apart.
            runs[i].size_px = i == 0 ? 15 : 14;
            runs[i].text = "H";
            runs[i].size = font->CalcTextSizeA(runs[i].size_px, FLT_MAX, 0, "H");
            runs[i].color = TEXT_COLOR;
        }
        runs[1].leading_px = 7;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        // The window's draw list may hold vertices already, so the two quads are found relative to
        // this index.
        const int start = draw->VtxBuffer.Size;
        draw_label(draw, runs, 100, 200);
        // Each quad has four vertices. A failed ASSERT leaves the lambda alone, which is enough to
        // keep the loop below from reading vertices that were not drawn.
        ASSERT_EQ(draw->VtxBuffer.Size - start, 8);  // one quad per run
        float middle[2];
        for (int r = 0; r < 2; ++r) {
            float lo = 1e9f, hi = -1e9f;
            for (int v = 0; v < 4; ++v) {
                lo = std::min(lo, draw->VtxBuffer[start + r * 4 + v].pos.y);
                hi = std::max(hi, draw->VtxBuffer[start + r * 4 + v].pos.y);
            }
            // Half way between the highest and the lowest vertex is the glyph's middle. The y of
            // 200 given to draw_label is the centre line, not the top of the text.
            middle[r] = (lo + hi) / 2;
        }
        EXPECT_NEAR(middle[0], middle[1], 1.0f);
        EXPECT_NEAR(middle[1], 200, 2.0f);
    });
}

TEST(WidgetFrames, DisabledIconButtonNeverClicks) {
    UiHeadless ui;
    for (bool enabled : {true, false}) {
        int clicks = 0;
        const auto body = [&] {
            Row row = begin_row(ImVec2(100, 100), 30, 6);
            if (icon_button(row, "undo", "\uE7A7", "Undo (Ctrl+Z)", enabled)) ++clicks;
        };
        // The middle of a button of 32 × 30 placed at (100, 100).
        ui.click(body, ImVec2(116, 115));
        EXPECT_EQ(clicks, enabled ? 1 : 0);
    }
}

TEST(WidgetFrames, ReleaseAfterADragIsNoClick) {
    UiHeadless ui;
    int clicks = 0;
    const auto body = [&] {
        Row row = begin_row(ImVec2(100, 100), 30, 6);
        if (icon_button(row, "undo", "\uE7A7", "Undo", true)) ++clicks;
    };
    ui.frame(body, ImVec2(105, 105));
    ui.frame(body, ImVec2(105, 105), true);
    // Still over the button, which reaches to (132, 130). The distance moved is what must prevent
    // the click, not a release outside.
    ui.frame(body, ImVec2(128, 125), true);
    ui.frame(body, ImVec2(128, 125), false);
    EXPECT_EQ(clicks, 0);
}

TEST(WidgetFrames, MissingIconGlyphDrawsASubstituteAtTheButtonSize) {
    UiHeadless ui;
    ui.frame([&] {
        const std::vector<DrawnRun> runs = layout_label(icon_label("\uE7A7", "", TEXT_COLOR));
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].text, "\u21B6");  // the test font has the arrow
        // The substitute is smaller than the minimum of 32 × 30, so the button keeps the size it
        // has with a real icon.
        const ImVec2 size = button_size(runs, ImVec2(32, 30));
        EXPECT_FLOAT_EQ(size.x, 32);
        EXPECT_FLOAT_EQ(size.y, 30);
    });
}

TEST(WidgetFrames, LabelItemTakesItsSizeAndEllipsisFitsTheFont) {
    UiHeadless ui;
    ui.frame([&] {
        const ImVec2 before = ImGui::GetCursorScreenPos();
        label_item(heading_text("Settings"));
        // ImGui's item functions describe the last item submitted, so nothing may be drawn between
        // label_item and these reads.
        const ImVec2 size = ImGui::GetItemRectSize();
        EXPECT_GT(size.x, 20);
        EXPECT_FLOAT_EQ(ImGui::GetItemRectMin().x, before.x);
        ImFont* font = ImGui::GetFont();
        const std::string cut = ellipsize_in("A rather long name of a screenshot", 80, font);
        EXPECT_LE(font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, cut.c_str()).x, 80);
        // The ellipsis is three bytes in UTF-8, so the last three bytes must be exactly that
        // character.
        EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026");
    });
}
